// The page: runs one program's module in a worker, with a console for its
// standard streams, and draws its list from what it printed.
'use strict';

(function () {
  var $ = function (id) { return document.getElementById(id); };

  // What the build and the web layer fix, read here only: the program table,
  // the kinds of stream in the order the web layer counts them, the modules
  // and the example input as scripts (a page opened from a file may fetch
  // nothing).
  var contract = {
    programs: self.morvuPrograms,
    kinds: {CLOSED: self.morvuStreamKinds.Closed, DEVICE: self.morvuStreamKinds.Device,
            FILE: self.morvuStreamKinds.File},
    moduleScript: function (name) { return name + '.module.js'; },
    module: function (name) { return self.morvuModules && self.morvuModules[name]; },
    stepsScript: function (name) { return name + '.steps.js'; },
    steps: function (name) { return self.morvuSteps && self.morvuSteps[name]; },
    stepsFactory: function (name) { return name + '_steps'; },
    inputName: 'morvu_3_inp.txt',
    example: function () { return self.morvuData ? bytesOfBase64(self.morvuData['morvu_3_inp.txt']) : new Uint8Array(0); }
  };

  // How each kind of output of the build's table is drawn: the two printed
  // lines (before, after) with the removed elements marked, the one printed
  // line with the inserted ones marked, or a list that is never printed
  // because it is empty.
  var kinds = {
    'lines-within-20': {draw: 'removed'},
    'lines-without-last-negative': {draw: 'removed'},
    'open-line-abs-after-negatives': {draw: 'inserted'},
    'nothing': {draw: 'empty'},
    'true-line': {draw: 'empty'}
  };
  // The drawing shows so many boxes of a list; the console so many characters
  // at each end of the output, the whole of it being in the download.
  var DRAWN = 200, PANE_END = 32768;
  // An input larger than this stays out of the page's address.
  var SHARED_INPUT = 8192;
  var programs = {};
  var uploaded = null;  // the bytes of an uploaded input file, until the text is edited
  var current = null;   // the run going on
  var last = null;      // the latest run, whose output the download gives

  function bytesOfBase64(text) {
    var raw = atob(text);
    var bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  function base64OfBytes(bytes) {
    var raw = '';
    for (var i = 0; i < bytes.length; i += 32768) {
      raw += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    }
    return btoa(raw);
  }
  // The text area shows a byte-order mark as the character it is, so that
  // the bytes run are the bytes loaded.
  function textOf(bytes) {
    return new TextDecoder('utf-8', {ignoreBOM: true}).decode(bytes);
  }

  // The worker's side, started from a blob (a page opened from a file may
  // load no worker script): the program's module on a host whose standard
  // output is a device of the page. Writes are passed on in pieces, at least
  // every few milliseconds, and at once before the wait and at the end.
  function workerMain(name) {
    var kinds, fileName, fileBytes, instance;
    var piece = new Uint8Array(65536), used = 0, pieceFd = 1, posted = 0;
    var typed = [], inputEnded = false, waiting = null;
    var files = {}, nextHandle = 3;

    function post() {
      if (used > 0) {
        var bytes = piece.slice(0, used);
        postMessage({type: 'out', fd: pieceFd, bytes: bytes}, [bytes.buffer]);
        used = 0;
      }
      posted = performance.now();
    }
    function memory() {
      return instance && instance.asm && instance.asm.memory ? instance.asm.memory.buffer.byteLength : 0;
    }
    var host = {
      kind: function (fd) {
        if (fd <= 2) return kinds.DEVICE;
        return files[fd] ? kinds.FILE : kinds.CLOSED;
      },
      write: function (fd, bytes) {
        if (fd !== 1 && fd !== 2) throw {code: 'EBADF'};
        if (fd !== pieceFd || used + bytes.length > piece.length) {
          post();
          pieceFd = fd;
        }
        if (bytes.length > piece.length) {
          postMessage({type: 'out', fd: fd, bytes: bytes});
        } else {
          piece.set(bytes, used);
          used += bytes.length;
        }
        if (fd === 2 || performance.now() - posted > 30) post();
        return bytes.length;
      },
      read: function (fd, size) {
        if (fd === 0) {
          if (typed.length > 0 || inputEnded) return Uint8Array.from(typed.splice(0, size));
          post();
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
      },
      open: function (wanted) {
        if (wanted !== fileName) throw {code: 'ENOENT'};
        files[nextHandle] = {bytes: fileBytes, at: 0};
        return nextHandle++;
      },
      close: function (fd) {
        delete files[fd];
      }
    };
    // The program's operation on the learner's values, through the module's
    // own entry; the list read from its memory before and after.
    var STEPS_MOST = 20000;
    function ownList(module, values, stepping) {
      var size = module._morvu_own_value_size(), next = module._morvu_own_next_offset();
      var header = module._morvu_own_header() === 1;
      var low = size === 1 ? -128 : -2147483648, high = size === 1 ? 127 : 2147483647;
      var wrong = values.filter(function (v) { return v < low || v > high; });
      if (wrong.length > 0) {
        postMessage({type: 'own', error: 'This program\'s list holds values in ' + low + '..' + high +
                     ', not ' + wrong[0] + '.'});
        return;
      }
      function read() {
        var memoryView = new DataView(module.asm.memory.buffer);
        var head = module._morvu_own_head();
        var node = header ? memoryView.getUint32(head + next, true) : head;
        var nodes = [];
        // An operation at most doubles the list; a longer walk is a loop.
        while (node !== 0 && nodes.length <= 2 * values.length + 1) {
          var link = memoryView.getUint32(node + next, true);
          nodes.push({address: node, next: link,
                      value: String(size === 1 ? memoryView.getInt8(node) : memoryView.getInt32(node, true))});
          node = link;
        }
        return {nodes: nodes, looped: node !== 0};
      }
      if (stepping) module._morvu_steps_start();
      var bytes = new Uint8Array(Int32Array.from(values).buffer);
      module.ccall('morvu_own_build', 'number', ['array', 'number'], [bytes, values.length]);
      var before = read();
      if (stepping) {
        // The steps, read by the stepping module's reader (web/step_reader.js),
        // loaded into this worker beside the module.
        var run = morvuStepsOf(module, host, stepping, values.length, STEPS_MOST);
        postMessage({type: 'own', before: before, after: read(), result: run.result, steps: run.steps,
                     unfinished: run.unfinished, header: header, memory: memory()});
        return;
      }
      var result = module._morvu_own_operate();
      postMessage({type: 'own', before: before, after: read(), result: result, steps: null,
                   memory: memory()});
    }
    onmessage = function (event) {
      var message = event.data;
      if (message.type === 'start') {
        kinds = message.kinds;
        fileName = message.fileName;
        fileBytes = message.file;
        host.seed = message.seed;
        self[name]({wasmBinary: message.wasm, morvuHost: host})
          .then(function (module) {
            instance = module;
            if (message.own) return ownList(module, message.own, message.table);
            // Called so, main's status survives the closing wait's suspension.
            return module.ccall('main', 'number', ['number', 'number'], [0, 0], {async: true});
          })
          .then(function (status) {
            post();
            if (message.own) return;
            postMessage({type: 'status', status: status, memory: memory()});
          }, function (error) {
            post();
            postMessage({type: 'failed', error: String(error)});
          });
      } else if (waiting) {
        if (message.type === 'line') typed = Array.from(message.bytes);
        else inputEnded = true;
        var w = waiting;
        waiting = null;
        w();
      }
    };
  }

  function loadModule(name, stepping) {
    var get = stepping ? contract.steps : contract.module;
    return new Promise(function (resolve, reject) {
      if (get(name)) return resolve(get(name));
      var script = document.createElement('script');
      script.src = stepping ? contract.stepsScript(name) : contract.moduleScript(name);
      script.onload = function () { resolve(get(name)); };
      script.onerror = function () { reject(new Error('cannot load ' + script.src)); };
      document.head.appendChild(script);
    });
  }

  // One stream's pane: the first and the last characters of what was
  // written, with how much lies between; appended to, never rebuilt.
  function makePane(pane) {
    pane.textContent = '';
    var head = document.createTextNode(''), gap = document.createElement('span'),
        tail = document.createTextNode('');
    gap.className = 'gap';
    pane.appendChild(head);
    pane.appendChild(gap);
    pane.appendChild(tail);
    var decoder = new TextDecoder();
    var headLength = 0, tailText = '', between = 0, shown = true;
    return {
      add: function (bytes) {
        var text = decoder.decode(bytes, {stream: true});
        if (headLength < PANE_END) {
          var part = text.slice(0, PANE_END - headLength);
          head.appendData(part);
          headLength += part.length;
          text = text.slice(part.length);
        }
        if (text === '') return;
        tailText += text;
        if (tailText.length > PANE_END) {
          between += tailText.length - PANE_END;
          tailText = tailText.slice(-PANE_END);
        }
        shown = false;
      },
      // Called at most once a frame.
      show: function () {
        if (shown) return;
        shown = true;
        tail.data = tailText;
        gap.textContent = between > 0
          ? '\n… ' + between + ' more characters, in the whole output …\n' : '';
      },
      head: function () { return head.data; },
      whole: function () { return headLength + tailText.length + between === head.data.length; }
    };
  }

  // Counts the elements of morvu_3's printed line as it goes: every one, and
  // those the operation put there (the one behind each negative).
  function makeCounter() {
    var inToken = false, negative = false, skip = false;
    var counts = {after: 0, before: 0};
    return {
      add: function (bytes) {
        for (var i = 0; i < bytes.length; ++i) {
          var c = bytes[i];
          if (c === 32 || c === 13 || c === 10) {
            if (inToken) {
              ++counts.after;
              if (skip) skip = false;
              else { ++counts.before; skip = negative; }
              inToken = false;
            }
          } else if (!inToken) {
            inToken = true;
            negative = c === 45;
          }
        }
      },
      counts: counts
    };
  }

  function tokens(line) {
    return line.split(' ').filter(function (t) { return t !== ''; });
  }

  // The lists to draw, each {title, nodes: [{value, mark}], total}, from the
  // text the program printed: all of it, or its head with the counts.
  function lists(program, text, whole, counts) {
    var draw = kinds[program.output].draw;
    if (draw === 'empty') return [{title: 'Before', nodes: [], total: 0}, {title: 'After', nodes: [], total: 0}];
    if (draw === 'inserted') {
      var after = [], before = [];
      var values = tokens(text);
      // A token the head cut through is not drawn.
      if (!whole && !/ $/.test(text)) values.pop();
      for (var i = 0; i < values.length; ++i) {
        before.push({value: values[i]});
        after.push({value: values[i]});
        if (values[i].charAt(0) === '-' && i + 1 < values.length) {
          after.push({value: values[++i], mark: 'inserted'});
        }
      }
      return [{title: 'Before', nodes: before, total: counts.before},
              {title: 'After', nodes: after, total: counts.after}];
    }
    var lines = text.split('\r\n');
    if (lines.length < 2) return [];
    var first = tokens(lines[0]);
    var result = [{title: 'Before', nodes: first.map(function (v) { return {value: v}; }), total: first.length}];
    if (lines.length < 3) return result;
    var second = tokens(lines[1]);
    // The second line is the first with some elements left out.
    var j = 0;
    result[0].nodes.forEach(function (node) {
      if (j < second.length && second[j] === node.value) ++j; else node.mark = 'removed';
    });
    result.push({title: 'After', nodes: second.map(function (v) { return {value: v}; }), total: second.length});
    return result;
  }

  function item(cls, text) {
    var li = document.createElement('li');
    li.className = cls;
    li.textContent = text;
    return li;
  }

  function drawLists(found, into) {
    var drawing = into || $('drawing');
    drawing.textContent = '';
    found.forEach(function (list) {
      var figure = document.createElement('figure');
      figure.className = 'list';
      figure.dataset.list = list.title.toLowerCase();
      var caption = document.createElement('figcaption');
      caption.textContent = list.title + (list.total === 0 ? ': the empty list'
        : ': ' + list.total + (list.total === 1 ? ' element' : ' elements'));
      figure.appendChild(caption);
      var ol = document.createElement('ol');
      ol.className = 'nodes';
      ol.appendChild(item('head', 'Head'));
      // A header list's header node, whose Next is the first element.
      if (list.header) ol.appendChild(item('node header' + (list.header === 'relinked' ? ' relinked' : ''), 'header'));
      list.nodes.slice(0, DRAWN).forEach(function (node) {
        var li = item('node' + (node.mark ? ' ' + node.mark : ''), '');
        var box = document.createElement('span');
        box.className = 'box';
        var value = document.createElement('span');
        value.className = 'value';
        value.textContent = node.value;
        box.appendChild(value);
        if (node.mark) {
          // Said in words too, for a screen reader.
          var mark = document.createElement('span');
          mark.className = 'mark';
          mark.textContent = ' (' + node.mark + ')';
          box.appendChild(mark);
        }
        li.appendChild(box);
        ol.appendChild(li);
      });
      var shown = Math.min(list.nodes.length, DRAWN);
      if (list.total > shown) ol.appendChild(item('more', '… and ' + (list.total - shown) + ' more'));
      else ol.appendChild(item('nil', 'nil'));
      figure.appendChild(ol);
      drawing.appendChild(figure);
    });
  }

  function drawNote(text) {
    var drawing = $('drawing');
    drawing.textContent = '';
    var note = document.createElement('p');
    note.className = 'no-list';
    note.textContent = text;
    drawing.appendChild(note);
  }

  // What a report's message means, for a learner; the report stays as the
  // program wrote it.
  var reportNotes = [
    [/^Invalid numeric input/m, 'Error code 106: the input file holds a token that is not an integer as the program reads them (a letter, a stray sign, a byte-order mark). The loader stops at it, so the list is never printed. The address is where the failed read is in the module.'],
    [/^Out of memory/m, 'The heap could not supply one more node: the module\'s memory has reached what the browser allows it.'],
    [/^(File not found|Invalid filename|Too many open files|File access denied|Read beyond end of file|Disk full|I\/O error)/m, 'A statement on a stream or a file failed, with the error code the message names; the program stops at the first failed statement.']
  ];
  function reportNote(report) {
    for (var i = 0; i < reportNotes.length; ++i) {
      if (reportNotes[i][0].test(report)) return reportNotes[i][1];
    }
    return '';
  }

  // The learner's list: integers separated by blanks or commas.
  var OWN_MOST = 1000;
  function ownValues() {
    var words = $('own-list').value.split(/[\s,]+/).filter(function (w) { return w !== ''; });
    var bad = words.filter(function (w) { return !/^[+-]?[0-9]+$/.test(w); });
    if (bad.length > 0) return {error: '"' + bad[0] + '" is not an integer.'};
    if (words.length > OWN_MOST) return {error: 'At most ' + OWN_MOST + ' values, to follow them.'};
    return words.map(Number);
  }

  // Digits only: what the clock's reading can be.
  function seedText() {
    var digits = $('seed').value.trim();
    return /^[0-9]{1,19}$/.test(digits) ? digits : '';
  }

  function inputBytes() {
    return uploaded || new TextEncoder().encode($('file-text').value);
  }

  function showMark() {
    var bytes = inputBytes();
    $('bom-note').hidden = !(bytes.length >= 3 && bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF);
  }

  function showMemory(bytes) {
    if (!bytes) return;
    $('memory').textContent = (bytes / 1048576).toFixed(1) + ' MiB';
    $('memory').dataset.bytes = bytes;
  }

  function offerDownload(chunks) {
    var size = chunks.reduce(function (sum, chunk) { return sum + chunk.length; }, 0);
    $('download').hidden = size === 0;
    $('download').textContent = 'Download the whole standard output (' + size + ' bytes)';
    $('download').dataset.bytes = size;
  }

  function setControls(running) {
    $('run').disabled = running;
    $('program').disabled = running;
    $('reset').disabled = running;
    $('stop').disabled = !running;
    if (!running) $('line').disabled = $('send').disabled = $('end-input').disabled = true;
  }

  // stepping: the operation alone, on the learner's list or on the list of
  // the program's latest run, through the stepping module.
  function run(event, stepping) {
    event.preventDefault();
    if (current) return;
    var program = programs[$('program').value];
    var file = program.input === 'reads-file' ? inputBytes() : new Uint8Array(0);
    var seed = program.list === 'random' ? seedText() : '';
    var own = $('source-own').checked ? ownValues() : null;
    if (stepping && !own) {
      own = ranLists[program.name] || (program.list === 'fixed' && program.input !== 'reads-file' ? [] : null);
      if (!own) own = {error: 'Run the program first: its steps are taken on the list of its run.'};
    }
    if (own && !own.error && stepping && own.length > STEPPED_MOST) {
      own = {error: 'Stepping follows lists of up to ' + STEPPED_MOST + ' elements; Run goes at full speed.'};
    }
    if (own && own.error) {
      $('own-note').textContent = own.error;
      $(stepping && !$('source-own').checked ? 'step' : 'own-list').focus();
      return;
    }
    $('own-note').textContent = '';
    $('stepping').hidden = true;
    stopPlaying();
    keep();
    setControls(true);
    $('report').textContent = '';
    $('report-note').textContent = '';
    $('typed').textContent = '';
    $('result').textContent = '';
    $('status').textContent = 'running';
    $('memory').textContent = '';
    $('download').hidden = true;
    $('drawing').textContent = '';
    var out = makePane($('output')), err = makePane($('report'));
    var counter = makeCounter();
    var chunks = [];
    var frame = 0;
    var job = {program: program, worker: null, chunks: chunks};
    current = last = job;
    function showSoon() {
      if (frame) return;
      frame = requestAnimationFrame(function () { frame = 0; out.show(); err.show(); });
    }
    function drawNow() {
      out.show();
      err.show();
      var found = lists(program, out.head(), out.whole(), counter.counts);
      drawLists(found);
      // The list the run built, for stepping through its operation.
      if (found.length > 0 && found[0].nodes.length === found[0].total) {
        ranLists[program.name] = found[0].nodes.map(function (node) { return Number(node.value); });
      }
    }
    // ownDrawing: the caller draws the list of a learner's run.
    function end(status, memory, ownDrawing) {
      if (current !== job) return;
      current = null;
      if (job.worker) job.worker.terminate();
      if (frame) cancelAnimationFrame(frame);
      out.show();
      err.show();
      $('status').textContent = status;
      showMemory(memory);
      var report = $('report').textContent;
      $('report-note').textContent = reportNote(report);
      if (ownDrawing) $('drawing').textContent = '';
      else if (status === '0') drawNow();
      else if (report !== '') drawNote('No list drawn: the program stopped with a failure report before it printed its list.');
      else if (status === 'stopped') drawNote('No list drawn: the run was stopped.');
      else drawNote('No list drawn: the module did not run to its end.');
      offerDownload(chunks);
      setControls(false);
      $('run').focus();
    }
    // A learner's list ends with the operation: no output, no exit status.
    function endOwn(message) {
      if (message.error) {
        end('not run', 0, true);
        drawNote(message.error);
        return;
      }
      var after = {};
      message.after.nodes.forEach(function (node) { after[node.address] = true; });
      var before = {};
      message.before.nodes.forEach(function (node) {
        before[node.address] = true;
        if (!after[node.address]) node.mark = 'removed';
      });
      message.after.nodes.forEach(function (node) {
        if (!before[node.address]) node.mark = 'inserted';
      });
      end(message.unfinished ? 'stopped: the operation did not end' : 'the operation ran on your list', message.memory, true);
      drawLists([{title: 'Before', nodes: message.before.nodes, total: message.before.nodes.length},
                 {title: 'After', nodes: message.after.nodes, total: message.after.nodes.length}]);
      $('result').textContent = message.result < 0 ? '' : 'The operation answers ' + (message.result ? 'TRUE' : 'FALSE') + '.';
      if (message.after.looped) drawNote('The list after the operation does not end: its links run in a loop.');
      if (message.steps) showSteps(program, message);
    }
    job.stop = function () { end('stopped'); };
    job.type = function (line) {
      $('typed').textContent = line;
      job.worker.postMessage({type: 'line', bytes: new TextEncoder().encode(line + '\n')});
      $('line').disabled = $('send').disabled = $('end-input').disabled = true;
    };
    job.end = function () {
      $('typed').textContent = '(end of input)';
      job.worker.postMessage({type: 'end'});
      $('line').disabled = $('send').disabled = $('end-input').disabled = true;
    };
    loadModule(program.name, stepping).then(function (module) {
      if (current !== job) return;
      var factory = stepping ? contract.stepsFactory(program.name) : program.name;
      var source = module.glue + '\n;' + (stepping ? module.reader : '') + '\n;(' + workerMain.toString() + ')(' +
                   JSON.stringify(factory) + ');\n';
      var url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
      var worker = new Worker(url);
      URL.revokeObjectURL(url);
      job.worker = worker;
      worker.onmessage = function (event) {
        if (current !== job) return;
        var message = event.data;
        if (message.type === 'out') {
          if (message.fd === 1) {
            chunks.push(message.bytes);
            counter.add(message.bytes);
            out.add(message.bytes);
          } else {
            err.add(message.bytes);
          }
          showSoon();
        } else if (message.type === 'wait') {
          showMemory(message.memory);
          // At the wait the operation is done: its list is drawn now.
          drawNow();
          offerDownload(chunks);
          $('line').disabled = $('send').disabled = $('end-input').disabled = false;
          $('line').focus();
        } else if (message.type === 'own') {
          endOwn(message);
        } else if (message.type === 'status') {
          end(String(message.status), message.memory);
        } else {
          end('the module failed: ' + message.error);
        }
      };
      worker.onerror = function (event) {
        event.preventDefault();
        end('the module failed: ' + event.message);
      };
      var wasm = bytesOfBase64(module.wasm);
      worker.postMessage({type: 'start', wasm: wasm.buffer, kinds: contract.kinds, file: file, seed: seed, own: own,
                          table: stepping ? {steps: module.steps, functions: module.functions} : null,
                          fileName: program.input === 'reads-file' ? contract.inputName : null},
                         [wasm.buffer]);
    }).catch(function (error) {
      end('the module failed: ' + error);
    });
  }

  // Step by step: the steps the stepping module recorded, one before each
  // statement of the operation (web/step_source.py), each with its line, the
  // variables of the functions then running and the nodes they and the
  // list's head reach, read from the module's memory, and its words
  // (web/step_reader.js).
  var STEPPED_MOST = 50;
  var ranLists = {};
  var stepView = null, playing = 0;

  // The list a step holds: the elements from the head (behind the header
  // node of a header list), and the header's own link.
  function stepList(step, header) {
    var nodes = [], seen = {};
    var at = header ? (step.nodes[step.head] || {next: 0}).next : step.head;
    while (at !== 0 && step.nodes[at] && !seen[at] && !step.nodes[at].released) {
      seen[at] = true;
      nodes.push({address: at, value: String(step.nodes[at].value), next: step.nodes[at].next});
      at = step.nodes[at].next;
    }
    return {nodes: nodes, headerNext: header && step.nodes[step.head] ? step.nodes[step.head].next : null};
  }

  function showSteps(program, message) {
    var table = contract.steps(program.name);
    var header = message.header;
    var steps = message.steps.map(function (step) {
      return {line: step.line, raw: step, list: stepList(step, header), words: step.words};
    });
    if (message.unfinished) {
      steps.push({line: 0, list: {nodes: message.after.nodes}, title: 'The operation did not end within ' +
                  message.steps.length + ' steps', words: 'the operation was ended'});
    }
    var source = $('step-source');
    source.textContent = '';
    table.source.split('\n').forEach(function (text, i) {
      var line = document.createElement('span');
      line.className = 'line';
      line.dataset.line = i + 1;
      line.textContent = text + '\n';
      source.appendChild(line);
    });
    $('step-file').textContent = table.file;
    stepView = {steps: steps, at: 0, header: header};
    $('stepping').hidden = false;
    showStep(0);
  }

  // A pointer said as the node it holds, in the step's own terms.
  function pointedAt(step, address, header) {
    if (address === 0) return 'nil';
    if (header && address === step.head) return 'the header node';
    var node = step.nodes[address];
    if (!node) return 'address ' + address;
    return (node.released ? 'released ' : '') + node.value;
  }

  function showStep(index) {
    var steps = stepView.steps;
    index = Math.max(0, Math.min(index, steps.length - 1));
    stepView.at = index;
    var step = steps[index], earlier = steps[Math.max(0, index - 1)].list;
    $('step-number').textContent = index + 1;
    $('step-count').textContent = steps.length;
    $('step-line').textContent = step.line ? 'line ' + step.line : step.title;
    Array.prototype.forEach.call($('step-source').children, function (line) {
      line.classList.toggle('at', Number(line.dataset.line) === step.line);
    });
    var marked = $('step-source').querySelector('.at');
    if (marked) marked.scrollIntoView({block: 'nearest'});
    // Against the step before: the nodes made, the links changed.
    var before = {};
    earlier.nodes.forEach(function (node) { before[node.address] = node; });
    var nodes = step.list.nodes.map(function (node) {
      var was = before[node.address];
      return {value: node.value, mark: !was ? 'inserted' : was.next !== node.next ? 'relinked' : ''};
    });
    drawLists([{title: 'At step ' + (index + 1), nodes: nodes, total: nodes.length,
                header: stepView.header ? (index > 0 && earlier.headerNext !== step.list.headerNext ? 'relinked' : 'plain') : null}],
              $('step-drawing'));
    var raw = step.raw;
    $('step-words').textContent = step.words;
    $('step-variables').textContent = raw ? raw.frames.map(function (frame) {
      return frame.function + ': ' + frame.variables.map(function (v) {
        return 'pointer' in v ? v.name + ' \u2192 ' + pointedAt(raw, v.pointer, stepView.header) : v.name + ' = ' + v.value;
      }).join(', ');
    }).join('; ') : '';
    $('step-released').textContent = raw && raw.released.length
      ? 'Released by the step before: ' + raw.released.map(function (r) { return r.value; }).join(', ') : '';
    $('step-back').disabled = $('step-first').disabled = index === 0;
    $('step-forward').disabled = $('step-last').disabled = index === steps.length - 1;
    if (index === steps.length - 1) stopPlaying();
  }

  function stopPlaying() {
    if (playing) clearInterval(playing);
    playing = 0;
    $('step-play').textContent = 'Play';
  }

  // The chosen program and its input in the page's address, so that a
  // reload keeps them and the address can be sent to someone.
  function keep() {
    var fields = new URLSearchParams();
    fields.set('program', $('program').value);
    if (seedText() !== '') fields.set('seed', seedText());
    if ($('source-own').checked) fields.set('list', $('own-list').value);
    var bytes = inputBytes(), example = contract.example();
    var same = bytes.length === example.length && bytes.every(function (b, i) { return b === example[i]; });
    if (!same && bytes.length <= SHARED_INPUT) fields.set('input', base64OfBytes(bytes));
    history.replaceState(null, '', '#' + fields.toString());
  }

  function restore() {
    var fields = new URLSearchParams(location.hash.slice(1));
    if (programs[fields.get('program')]) $('program').value = fields.get('program');
    $('seed').value = fields.get('seed') || '';
    $('own-list').value = fields.get('list') || '';
    $('source-own').checked = fields.has('list');
    $('source-program').checked = !fields.has('list');
    var input = fields.get('input');
    var bytes = null;
    if (input !== null) {
      try { bytes = bytesOfBase64(input); } catch (e) { bytes = null; }
    }
    setInput(bytes || contract.example(), bytes !== null);
  }

  function setInput(bytes, asUploaded) {
    $('file-text').value = textOf(bytes);
    // Bytes that the text area cannot give back as they are stay as bytes.
    var back = new TextEncoder().encode($('file-text').value);
    var same = back.length === bytes.length && back.every(function (b, i) { return b === bytes[i]; });
    uploaded = asUploaded && !same ? bytes : null;
    showMark();
  }

  function choose() {
    var program = programs[$('program').value];
    // What a run shows, in the table's words.
    $('about').textContent = program.shows.charAt(0).toUpperCase() + program.shows.slice(1) + '.' +
      (program.waits === 'waits' ? ' Then it waits for a line of input.' : '');
    $('input-file').hidden = program.input !== 'reads-file';
    $('seed-set').hidden = program.list !== 'random';
  }

  contract.programs.forEach(function (program) {
    programs[program.name] = program;
    var option = document.createElement('option');
    option.value = option.textContent = program.name;
    $('program').appendChild(option);
  });
  $('program').addEventListener('change', function () {
    // The steps shown are another program's.
    stopPlaying();
    $('stepping').hidden = true;
    choose();
    keep();
  });
  $('setup').addEventListener('submit', function (event) { run(event, false); });
  $('step').addEventListener('click', function (event) { run(event, true); });
  $('step-first').addEventListener('click', function () { showStep(0); });
  $('step-back').addEventListener('click', function () { showStep(stepView.at - 1); });
  $('step-forward').addEventListener('click', function () { showStep(stepView.at + 1); });
  $('step-last').addEventListener('click', function () { showStep(stepView.steps.length - 1); });
  $('step-play').addEventListener('click', function () {
    if (playing) return stopPlaying();
    $('step-play').textContent = 'Pause';
    playing = setInterval(function () { showStep(stepView.at + 1); }, Number($('step-speed').value));
  });
  $('line-form').addEventListener('submit', function (event) {
    event.preventDefault();
    if (current && !$('line').disabled) current.type($('line').value);
    $('line').value = '';
  });
  $('end-input').addEventListener('click', function () { if (current) current.end(); });
  $('stop').addEventListener('click', function () { if (current) current.stop(); });
  // Ctrl+D in the input line ends the input, as on a terminal.
  $('line').addEventListener('keydown', function (event) {
    if (event.ctrlKey && event.key === 'd') {
      event.preventDefault();
      if (current && !$('line').disabled) current.end();
    }
  });
  $('file-text').addEventListener('input', function () { uploaded = null; showMark(); });
  $('file-text').addEventListener('change', keep);
  $('seed').addEventListener('change', keep);
  $('own-list').addEventListener('change', keep);
  $('own-list').addEventListener('input', function () { $('source-own').checked = true; });
  $('source-own').addEventListener('change', keep);
  $('source-program').addEventListener('change', keep);
  $('file-upload').addEventListener('change', function () {
    var file = $('file-upload').files[0];
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      setInput(new Uint8Array(buffer), true);
      keep();
    });
  });
  $('reset').addEventListener('click', function () {
    $('file-upload').value = '';
    setInput(contract.example(), false);
    keep();
  });
  $('download').addEventListener('click', function () {
    var chunks = last ? last.chunks : [];
    $('download').href = URL.createObjectURL(new Blob(chunks, {type: 'application/octet-stream'}));
  });
  window.addEventListener('hashchange', function () { if (!current) { restore(); choose(); } });
  restore();
  choose();
})();
