// Parses every message REPEAT times with @kenjiuno/msgreader, every field and
// every attachment's bytes as its own demo reads them, and prints the time
// per message in microseconds.
//   node msgreader.js REPEAT FILE...
'use strict';
const fs = require('fs');
const MsgReader = require('@kenjiuno/msgreader').default;

const repeat = Number(process.argv[2]);
const files = process.argv.slice(3).map((f) => fs.readFileSync(f));
let messages = 0;
let failures = 0;
const start = process.hrtime.bigint();
for (let r = 0; r < repeat; ++r) {
  for (const bytes of files) {
    try {
      const reader = new MsgReader(bytes);
      const info = reader.getFileData();
      for (const attachment of info.attachments || []) reader.getAttachment(attachment);
    } catch (e) {
      ++failures;
    }
    ++messages;
  }
}
const micros = Number(process.hrtime.bigint() - start) / 1000;
console.log(`msgreader ${(micros / messages).toFixed(1)} us/message (${messages} messages, ${failures} failed)`);
