// The peer route to a message's formatted body, in one process: every
// message REPEAT times through @kenjiuno/msgreader (its fields and
// attachments, as msgreader.js reads them), then its compressed RTF body
// through @kenjiuno/decompressrtf and rtf-stream-parser's deEncapsulateSync
// with iconv-lite for the code pages. Prints the time per message in
// microseconds and how many bodies gave HTML or text.
//   node formatted.js REPEAT FILE...
'use strict';
const fs = require('fs');
const MsgReader = require('@kenjiuno/msgreader').default;
const { decompressRTF } = require('@kenjiuno/decompressrtf');
const { deEncapsulateSync } = require('rtf-stream-parser');
const iconv = require('iconv-lite');

const repeat = Number(process.argv[2]);
const files = process.argv.slice(3).map((f) => fs.readFileSync(f));
let messages = 0;
let failures = 0;
let bodies = 0;
let bytes = 0;
const start = process.hrtime.bigint();
for (let r = 0; r < repeat; ++r) {
  for (const data of files) {
    ++messages;
    let info;
    try {
      const reader = new MsgReader(data);
      info = reader.getFileData();
      for (const attachment of info.attachments || []) reader.getAttachment(attachment);
    } catch (e) {
      ++failures;
      continue;
    }
    if (info.html && info.html.length > 0) {
      ++bodies;
      bytes += info.html.length;
      continue;
    }
    if (!info.compressedRtf) continue;
    try {
      const rtf = Buffer.from(decompressRTF(Array.from(info.compressedRtf)));
      const result = deEncapsulateSync(rtf, { decode: iconv.decode });
      ++bodies;
      bytes += result.text.length;
    } catch (e) {
      // Ordinary RTF: the route has no HTML for it.
    }
  }
}
const micros = Number(process.hrtime.bigint() - start) / 1000;
console.log(`peer ${(micros / messages).toFixed(1)} us/message (${messages} messages, ` +
            `${failures} failed, ${bodies} formatted bodies, ${bytes} characters)`);
