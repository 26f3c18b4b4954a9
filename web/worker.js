// The worker host: a program's module runs in a worker made from a blob (a
// page opened from a file may load no worker script), on a host whose
// standard output is a device of the page.
'use strict';

(function (page) {
  // The worker's side, turned into the blob's script with the module's
  // loader before it: it closes over nothing of the page. Standard output is
  // a pipe to the page, so the module holds it as a pipe's and writes it in
  // pieces as its buffer fills, and the rest before the wait and at the end;
  // standard error, the failure report, is a device. Each write is passed on
  // as it comes.
  function workerMain(name) {
    var kinds, fileName, fileBytes, instance;
    var typed = [], inputEnded = false, waiting = null;
    var files = {}, nextHandle = 3;
    var STEPS_MOST = 20000;

    function memory() {
      return instance && instance.asm && instance.asm.memory ? instance.asm.memory.buffer.byteLength : 0;
    }
    // bytes is a view of the module's memory, valid until the call returns.
    function write(fd, bytes) {
      if (fd !== 1 && fd !== 2) throw {code: 'EBADF'};
      var copy = bytes.slice();
      postMessage({type: 'out', fd: fd, bytes: copy}, [copy.buffer]);
      return bytes.length;
    }
    function read(fd, size) {
      if (fd === 0) {
        if (typed.length > 0 || inputEnded) return Uint8Array.from(typed.splice(0, size));
        postMessage({type: 'wait', memory: memory()});
        return new Promise(function (resolve) {
          waiting = function () { resolve(Uint8Array.from(typed.splice(0, size))); };
        });
      }
      var file = files[fd];
      if (!file) throw {code: 'EBADF'};
      var part = file.bytes.subarray(file.at, file.at + size);
      file.at += part.length;
      return part;
    }
    var host = {
      kind: function (fd) {
        if (fd === 1) return kinds.PIPE;
        if (fd <= 2) return kinds.DEVICE;
        return files[fd] ? kinds.FILE : kinds.CLOSED;
      },
      write: write,
      read: read,
      open: function (wanted) {
        if (wanted !== fileName) throw {code: 'ENOENT'};
        files[nextHandle] = {bytes: fileBytes, at: 0};
        return nextHandle++;
      },
      close: function (fd) {
        delete files[fd];
      },
      size: function (wanted) {
        return wanted === fileName ? fileBytes.length : -1;
      }
    };

    // The learner's list as the module's memory holds it: values, links
    // and node addresses, from Head to nil.
    function readList(module, shape, count) {
      var memoryView = new DataView(module.asm.memory.buffer);
      var head = module._morvu_own_head();
      var node = shape.header ? memoryView.getUint32(head + shape.next, true) : head;
      var nodes = [];
      // An operation at most doubles the list; a longer walk is a loop.
      while (node !== 0 && nodes.length <= 2 * count + 1) {
        var link = memoryView.getUint32(node + shape.next, true);
        nodes.push({address: node, next: link,
                    value: String(shape.size === 1 ? memoryView.getInt8(node) : memoryView.getInt32(node, true))});
        node = link;
      }
      return {nodes: nodes, looped: node !== 0};
    }
    // The program's operation on the learner's values, through the module's
    // own entry; the list read from its memory before and after.
    function ownList(module, values, stepping) {
      var shape = {size: module._morvu_own_value_size(), next: module._morvu_own_next_offset(),
                   header: module._morvu_own_header() === 1};
      // The values come as typed, so that one out of range is told so.
      var low = shape.size === 1 ? -128 : -2147483648, high = shape.size === 1 ? 127 : 2147483647;
      var wrong = values.filter(function (v) { return BigInt(v) < BigInt(low) || BigInt(v) > BigInt(high); });
      if (wrong.length > 0) {
        postMessage({type: 'own', error: 'This program\'s list holds values in ' + low + '..' + high +
                     ', not ' + wrong[0] + '.'});
        return;
      }
      if (stepping) module._morvu_steps_start();
      var bytes = new Uint8Array(Int32Array.from(values, Number).buffer);
      module.ccall('morvu_own_build', 'number', ['array', 'number'], [bytes, values.length]);
      var before = readList(module, shape, values.length);
      if (stepping) {
        // The steps, read by the stepping module's reader (web/step_reader.js),
        // loaded into this worker beside the module.
        var run = morvuStepsOf(module, host, stepping, values.length, STEPS_MOST);
        postMessage({type: 'own', before: before, after: readList(module, shape, values.length),
                     result: run.result, steps: run.steps, unfinished: run.unfinished,
                     header: shape.header, memory: memory()});
        return;
      }
      var result = module._morvu_own_operate();
      postMessage({type: 'own', before: before, after: readList(module, shape, values.length), result: result,
                   steps: null, memory: memory()});
    }
    var compiled = null;  // the module, when the page prepared this worker ahead
    function start(message) {
      kinds = message.kinds;
      fileName = message.fileName;
      fileBytes = message.file;
      host.seed = message.seed;
      var options = {morvuHost: host};
      if (compiled) {
        // The module compiled while the page was idle.
        options.instantiateWasm = function (imports, receive) {
          compiled.then(function (module) {
            return WebAssembly.instantiate(module, imports).then(function (made) { receive(made, module); });
          }).catch(function (error) { postMessage({type: 'failed', error: String(error)}); });
          return {};
        };
      } else {
        options.wasmBinary = message.wasm;
      }
      self[name](options)
        .then(function (module) {
          instance = module;
          if (message.own) return ownList(module, message.own, message.table);
          // Called so, main's status survives the closing wait's suspension.
          return module.ccall('main', 'number', ['number', 'number'], [0, 0], {async: true});
        })
        .then(function (status) {
          if (message.own) return;
          postMessage({type: 'status', status: status, memory: memory()});
        }, function (error) {
          postMessage({type: 'failed', error: String(error)});
        });
    }
    onmessage = function (event) {
      var message = event.data;
      if (message.type === 'prepare') {
        compiled = WebAssembly.compile(message.wasm);
      } else if (message.type === 'start') {
        start(message);
      } else if (waiting) {
        if (message.type === 'line') typed = Array.from(message.bytes);
        else inputEnded = true;
        var w = waiting;
        waiting = null;
        w();
      }
    };
  }

  // A module's script, loaded once: the program's or its stepping module's.
  page.loadModule = function (name, stepping) {
    var contract = page.contract;
    var get = stepping ? contract.steps : contract.module;
    return new Promise(function (resolve, reject) {
      if (get(name)) return resolve(get(name));
      var script = document.createElement('script');
      script.src = stepping ? contract.stepsScript(name) : contract.moduleScript(name);
      script.onload = function () { resolve(get(name)); };
      script.onerror = function () { reject(new Error('cannot load ' + script.src)); };
      document.head.appendChild(script);
    });
  };

  // A worker running the module's loader, whose factory is `factory`, and
  // the worker's side.
  page.startWorker = function (module, factory) {
    // A stepping module's script brings the reader of its steps.
    var source = module.glue + '\n;' + (module.reader || '') + '\n;(' + workerMain.toString() + ')(' +
                 JSON.stringify(factory) + ');\n';
    var url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    var worker = new Worker(url);
    URL.revokeObjectURL(url);
    return worker;
  };
})(morvuPage);
