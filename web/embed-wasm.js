// Build step (node embed-wasm.js MODULE.wasm OUT.js): writes the module as a
// base64 string in a script, so that the page, opened from disk, has the
// module without fetching anything. page.js hands it to the loader.
'use strict';
const fs = require('fs');
const [wasm, out] = process.argv.slice(2);
const text = fs.readFileSync(wasm).toString('base64');
fs.writeFileSync(out, `// Generated from ${require('path').basename(wasm)}: the WebAssembly module of the page.\n` +
    `var msgviewWasm = '${text}';\n`);
