// Times @kenjiuno/msgreader on the files given to the picker, the way the
// page of web/ is timed: milliseconds from the bytes in hand to the parsed
// message (getFileData), per file, in window.peerTimes.
'use strict';
window.peerTimes = null;
document.getElementById('picker').addEventListener('change', async (event) => {
  const times = [];
  for (const file of Array.from(event.target.files)) {
    const bytes = await file.arrayBuffer();
    const start = performance.now();
    let error = null;
    try {
      const data = new MsgReaderPeer(bytes).getFileData();
      if (data.error) error = data.error;
    } catch (e) {
      error = String(e);
    }
    times.push({ name: file.name, ms: performance.now() - start, error });
  }
  window.peerTimes = times;
});
