// The engine's input from its host, inside the module (emscripten's
// --pre-js): the worker's glue (worker.js) and node's command-line entry
// (cli.js) give it bytes with Module.vireoSend and its end with
// Module.vireoEnd; base/web.cpp reads them as its standard input.

(function () {
  var held = []; // byte arrays not yet taken by the engine, in order
  var offset = 0; // of the first one, in the build without threads
  var ended = false;
  var ready = false;
  var wake = null;

  // Only the threads build has ENVIRONMENT_IS_PTHREAD; it is set once the
  // module's code has run, before any of these functions is called.
  function threads() {
    return typeof ENVIRONMENT_IS_PTHREAD !== 'undefined';
  }

  // Copies bytes into the engine's memory at `pointer`, through the
  // memory's current buffer: a grown memory has a new one.
  function writeMemory(pointer, bytes) {
    new Uint8Array(wasmMemory.buffer, pointer, bytes.length).set(bytes);
  }

  // With threads the command loop waits in its own thread (base/web.cpp):
  // the bytes go straight to it once the runtime is up, held until then.
  function deliver(bytes) {
    var pointer = _malloc(bytes.length);
    writeMemory(pointer, bytes);
    _web_input(pointer, bytes.length);
    _free(pointer);
  }

  // Without threads the engine waits (Asyncify) for the next message when
  // none is here, and takes the bytes from here.
  function arrived() {
    if (wake) {
      var resume = wake;
      wake = null;
      resume();
    }
  }

  var initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    ready = true;
    if (threads()) {
      held.forEach(deliver);
      held = [];
      if (ended) _web_input_end();
    }
    if (initialized) initialized();
  };

  Module.vireoSend = function (bytes) {
    if (bytes.length === 0) return;
    if (threads() && ready) {
      deliver(bytes);
    } else {
      held.push(bytes);
      arrived();
    }
  };
  Module.vireoEnd = function () {
    ended = true;
    if (threads() && ready) _web_input_end();
    arrived();
  };

  Module.vireoTakeInput = function (pointer, size) {
    if (held.length === 0) return ended ? 0 : -1;
    var chunk = held[0];
    var count = Math.min(size, chunk.length - offset);
    writeMemory(pointer, chunk.subarray(offset, offset + count));
    offset += count;
    if (offset === chunk.length) {
      held.shift();
      offset = 0;
    }
    return count;
  };
  Module.vireoInputWaiting = function () {
    return held.length > 0 || ended ? 1 : 0;
  };
  Module.vireoInputArrival = function () {
    if (held.length > 0 || ended) return Promise.resolve();
    return new Promise(function (resolve) { wake = resolve; });
  };
  // A turn for the host's queue: node's I/O callbacks after setImmediate;
  // a worker's messages after a message of a channel of its own, which no
  // browser delays as it delays a nested setTimeout.
  var channel = null;
  var turns = [];
  Module.vireoYield = function () {
    return new Promise(function (resolve) {
      if (typeof setImmediate === 'function') return setImmediate(resolve);
      if (!channel) {
        channel = new MessageChannel();
        channel.port1.onmessage = function () { turns.shift()(); };
      }
      turns.push(resolve);
      channel.port2.postMessage(0);
    });
  };
})();
