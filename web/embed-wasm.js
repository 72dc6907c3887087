// Build step (node embed-wasm.js MODULE.wasm OUT.js [MESSAGE.msg...]): writes
// the module as a base64 string in a script, so that the page, opened from
// disk, has the module without fetching anything. page.js hands it to the
// loader. The messages after it go into the same script, also as base64: the
// page renders them once the module is loaded, before any file of the user's,
// so that the browser has compiled the module's hot code fully by then.
'use strict';
const fs = require('fs');
const [wasm, out, ...messages] = process.argv.slice(2);
const base64 = (file) => fs.readFileSync(file).toString('base64');
const warmUp = messages.map((file) => `'${base64(file)}'`).join(',\n  ');
fs.writeFileSync(out, `// Generated from ${require('path').basename(wasm)}: the WebAssembly module of the page.\n` +
    `var msgviewWasm = '${base64(wasm)}';\n` +
    `// Messages the page renders once at load (examples/).\nvar msgviewWarmUp = [\n  ${warmUp}];\n`);
