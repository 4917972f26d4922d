// The interface web pages use, as for other engines built for the browser:
//
//   const engine = new Worker('vireo.js');   // or vireo-mt.js
//   engine.onmessage = (event) => console.log(event.data);  // one line each
//   engine.postMessage('uci');                // one UCI line each
//
// Appended to the module (emscripten's --extern-post-js): when the file is
// a page's worker, it starts the engine and links the worker's messages to
// the engine's input and output. A message {file: NAME, data: BYTES} (an
// ArrayBuffer or typed array) writes a file into the engine's file system
// first, for BookFile or SyzygyPath to name. Elsewhere (node, the threads
// build's own workers) it does nothing.
(function () {
  var pageWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
  var searchThread = typeof Module !== 'undefined' && Module['ENVIRONMENT_IS_PTHREAD'];
  if (!pageWorker || searchThread) return;

  var encoder = new TextEncoder();
  var engine = {
    print: function (line) { postMessage(line); },
    printErr: function (line) { console.error(line); },
    // quit, or an error the engine cannot go on from: the worker ends.
    onExit: function () { close(); },
    // The threads build's workers load this file again.
    mainScriptUrlOrBlob: self.location.href,
  };
  var ready = false;
  var waiting = [];

  // A file for the engine's file system, its folders made as needed; what
  // cannot be written is said in an info line, as the engine says things.
  function writeFile(name, data) {
    var bytes = data instanceof ArrayBuffer ? new Uint8Array(data)
      : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
      : null;
    try {
      if (!bytes) throw new Error('its data is no ArrayBuffer or typed array');
      var folder = name.replace(/\/[^\/]*$/, '');
      if (folder) engine.FS.mkdirTree(folder);
      engine.FS.writeFile(name, bytes);
    } catch (error) {
      postMessage('info string the file ' + name + ' was not written: ' + (error.message || error));
    }
  }

  function take(data) {
    if (typeof data === 'string') {
      engine.vireoSend(encoder.encode(data.endsWith('\n') ? data : data + '\n'));
    } else if (data && typeof data.file === 'string') {
      writeFile(data.file, data.data);
    }
  }

  self.onmessage = function (event) {
    if (ready) take(event.data); else waiting.push(event.data);
  };
  Vireo(engine).then(function () {
    ready = true;
    waiting.forEach(take);
    waiting = [];
  });
})();
