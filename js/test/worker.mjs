// A worker of node.test.mjs: its own instance of the package (workerData.url)
// encrypts and decrypts workerData.messages and posts the ciphertexts.
import { parentPort, workerData } from 'node:worker_threads';

const s = await import(workerData.url);
parentPort.postMessage(workerData.messages.map((m) => {
  const c = s.encryptMessage(m, { password: 'password' });
  return s.decryptMessage(c, { password: 'password' }) === m ? c : 'round trip failed';
}));
