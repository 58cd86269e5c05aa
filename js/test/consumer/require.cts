// The CommonJS form: require(), then the module's `ready` before a call.
import sealwort = require('sealwort');

// The limits are there before the module has loaded.
const longestKey: number = sealwort.MAX_KEY_LENGTH;
sealwort.ready.then(() => {
  console.log(sealwort.encryptMessage('Hello, world', { password: 'password' }), longestKey);
});
