// The CommonJS form: require(), then the module's `ready` before a call.
import sealwort = require('sealwort');

sealwort.ready.then(() => {
  console.log(sealwort.encryptMessage('Hello, world', { password: 'password' }));
});
