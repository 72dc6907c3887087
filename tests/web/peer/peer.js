// Times @kenjiuno/msgreader on the files given to the picker, the way the
// page of web/ is timed: milliseconds from the bytes in hand to the parsed
// message (getFileData), per file, in window.peerTimes. As the page does,
// the files are read ahead and parsed one after the other, with the
// browser's turn once 8 ms have passed.
'use strict';
window.peerTimes = null;
const TURN_MS = 8;
const nextTurn = () => new Promise((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve();
  channel.port2.postMessage(0);
});
document.getElementById('picker').addEventListener('change', async (event) => {
  const files = Array.from(event.target.files);
  const read = files.map((file) => file.arrayBuffer());
  const times = [];
  let turn = performance.now();
  for (const [i, file] of files.entries()) {
    const bytes = await read[i];
    const start = performance.now();
    let error = null;
    try {
      const data = new MsgReaderPeer(bytes).getFileData();
      if (data.error) error = data.error;
    } catch (e) {
      error = String(e);
    }
    times.push({ name: file.name, ms: performance.now() - start, error });
    if (performance.now() - turn >= TURN_MS) {
      await nextTurn();
      turn = performance.now();
    }
  }
  window.peerTimes = times;
});
