// The host side of list/platform/platform_web.cpp, which the build gives the
// numbers of the kinds of stream. A page passes Module.morvuHost, an object
// with kind, write, read, open and close over its own console and files (and
// size, without which every file's size is unknown), and maybe a seed that
// stands for the clock's reading (web/page.js); under Node.js without one,
// the process's own descriptors serve through Node's fs. read may answer with
// a promise, which suspends the module (ASYNCIFY) until it settles.
mergeInto(LibraryManager['library'], {
  $morvuHost: function () {
    if (Module['morvuHost']) return Module['morvuHost'];
    var fs = require('fs');
    // A read or write on a descriptor someone else made non-blocking waits
    // for it, as the process would on Linux.
    var pause = new Int32Array(new SharedArrayBuffer(4));
    function retry(step) {
      for (;;) {
        try {
          return step();
        } catch (e) {
          if (e.code !== 'EAGAIN') throw e;
          Atomics.wait(pause, 0, 0, 5);
        }
      }
    }
    // The numbers of TStreamKind, written in by the build.
    var kinds = @MORVU_STREAM_KINDS_JS@;
    var readBuffer = Buffer.alloc(0);
    var host = {
      kind: function (fd) {
        var st;
        try {
          st = fs.fstatSync(fd);
        } catch (e) {
          return e.code === 'EBADF' ? kinds.Closed : kinds.Unknown;
        }
        // The null device is character device 1:3 on every Linux system.
        if (st.isCharacterDevice()) return st.rdev === 0x103 ? kinds.NullDevice : kinds.Device;
        if (st.isFile() || st.isBlockDevice()) return kinds.File;
        if (st.isFIFO() || st.isSocket()) return kinds.Pipe;
        return kinds.Other;
      },
      write: function (fd, bytes) {
        return retry(function () { return fs.writeSync(fd, bytes, 0, bytes.length, null); });
      },
      // One buffer for every read, neither zeroed nor collected: the caller
      // copies what it got into the module's memory before the next read.
      read: function (fd, size) {
        if (readBuffer.length < size) readBuffer = Buffer.allocUnsafe(size);
        var n = retry(function () { return fs.readSync(fd, readBuffer, 0, size, null); });
        return readBuffer.subarray(0, n);
      },
      open: function (name) {
        return fs.openSync(name, 'r');
      },
      close: function (fd) {
        fs.closeSync(fd);
      },
      size: function (name) {
        var st = fs.statSync(name);
        return st.isFile() ? st.size : -1;
      }
    };
    Module['morvuHost'] = host;
    return host;
  },

  // Minus emscripten's errno value for what the host threw.
  $morvuErrno__deps: ['$ERRNO_CODES'],
  $morvuErrno: function (e) {
    var number = e && typeof e.code === 'string' ? ERRNO_CODES[e.code] : undefined;
    return -(number !== undefined ? number : ERRNO_CODES.EIO);
  },

  // The report's code address: the position of the call in the caller's
  // frame, as the engine's stack trace gives it. A call that may throw inside
  // a try block runs through emscripten's trampolines (invoke_*, then
  // dynCall_* in the module), so the frame above the callee is dynCall_*
  // called from script: the caller is the next frame of the module's below.
  // The position is read from the frame's "wasm-function[N]:0x..." itself,
  // the form V8 and SpiderMonkey give: a frame of another form has none to
  // give, and the report's address is then 0. emscripten's own reader of a
  // frame is internal to it, and brings a converter that walks the whole
  // module at every start, for engines that give only a function's index.
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var limit = Error.stackTraceLimit;
    Error.stackTraceLimit = 50;
    var frames = new Error().stack.split('\n');
    Error.stackTraceLimit = limit;
    if (frames[0] == 'Error') frames.shift();
    var inModule = function (frame) { return frame !== undefined && frame.indexOf('wasm-function[') >= 0; };
    var at = level + 2;
    if (inModule(frames[at]) && frames[at + 1] !== undefined && !inModule(frames[at + 1])) {
      for (++at; at < frames.length && !inModule(frames[at]); ++at) {}
    }
    var position = frames[at] !== undefined && /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(frames[at]);
    return position ? Number(position[1]) : 0;
  },

  morvu_web_stream_kind__deps: ['$morvuHost'],
  morvu_web_stream_kind__sig: 'ii',
  morvu_web_stream_kind: function (fd) {
    return morvuHost().kind(fd);
  },

  morvu_web_write__deps: ['$morvuHost', '$morvuErrno'],
  morvu_web_write__sig: 'iiii',
  morvu_web_write: function (fd, data, size) {
    try {
      // A view of the module's memory, not a copy: it holds the bytes only
      // until the call returns, so a host that keeps them copies them.
      return morvuHost().write(fd, HEAPU8.subarray(data, data + size));
    } catch (e) {
      return morvuErrno(e);
    }
  },

  morvu_web_read__deps: ['$morvuHost', '$morvuErrno'],
  morvu_web_read__sig: 'iiii',
  morvu_web_read: function (fd, data, size) {
#if ASYNCIFY
    return Asyncify.handleSleep(function (wakeUp) {
#else
    var answer;
    (function (wakeUp) {
#endif
      var got;
      try {
        got = morvuHost().read(fd, size);
      } catch (e) {
        wakeUp(morvuErrno(e));
        return;
      }
      function take(bytes) {
        HEAPU8.set(bytes, data);
        wakeUp(bytes.length);
      }
      if (got && typeof got.then === 'function') {
        got.then(take, function (e) { wakeUp(morvuErrno(e)); });
      } else {
        take(got);
      }
#if ASYNCIFY
    });
#else
    })(function (value) { answer = value; });
    return answer;
#endif
  },

  morvu_web_open__deps: ['$morvuHost', '$morvuErrno'],
  morvu_web_open__sig: 'ii',
  morvu_web_open: function (name) {
    try {
      return morvuHost().open(UTF8ToString(name));
    } catch (e) {
      return morvuErrno(e);
    }
  },

  // A host's seed is a decimal string, the clock's reading as it is given.
  morvu_web_clock__deps: ['$morvuHost'],
  morvu_web_clock__sig: 'ii',
  morvu_web_clock: function (reading) {
    var seed = morvuHost().seed;
    if (seed === undefined || seed === null || seed === '') return 0;
    var value = BigInt.asUintN(64, BigInt(seed));
    HEAPU32[reading >> 2] = Number(value & BigInt(0xFFFFFFFF));
    HEAPU32[(reading >> 2) + 1] = Number(value >> BigInt(32));
    return 1;
  },

  // A stepped operation's step (web/steps.cpp): the host records it, and
  // the value of a condition or a return; and its node blocks as they are
  // made and released.
  morvu_web_step__deps: ['$morvuHost'],
  morvu_web_step__sig: 'viii',
  morvu_web_step: function (statement, frame, at) {
    var host = morvuHost();
    if (host.step) host.step(statement, frame, at);
  },
  morvu_web_step_value__deps: ['$morvuHost'],
  morvu_web_step_value__sig: 'vd',
  morvu_web_step_value: function (value) {
    var host = morvuHost();
    if (host.stepValue) host.stepValue(value);
  },
  morvu_web_node__deps: ['$morvuHost'],
  morvu_web_node__sig: 'vii',
  morvu_web_node: function (block, made) {
    var host = morvuHost();
    if (host.node) host.node(block, made);
  },

  // The size of a regular file, or -1 for anything else and for a host that
  // cannot tell (a page's host need not).
  morvu_web_file_size__deps: ['$morvuHost'],
  morvu_web_file_size__sig: 'di',
  morvu_web_file_size: function (name) {
    var host = morvuHost();
    if (!host.size) return -1;
    try {
      return host.size(UTF8ToString(name));
    } catch (e) {
      return -1;
    }
  },

  morvu_web_close__deps: ['$morvuHost', '$morvuErrno'],
  morvu_web_close__sig: 'ii',
  morvu_web_close: function (fd) {
    try {
      morvuHost().close(fd);
      return 0;
    } catch (e) {
      return morvuErrno(e);
    }
  }
});
