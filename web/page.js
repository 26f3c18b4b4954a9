// The page: runs one program's module with a console for its standard
// streams and draws its list from what it printed.
'use strict';

(function () {
  var $ = function (id) { return document.getElementById(id); };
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
  var programs = {};
  var factories = {};
  var exampleText = '';
  var uploaded = null;  // the bytes of an uploaded input file, until the text is edited
  var running = false;

  // Kinds of stream in the numbers the web layer counts them in.
  var CLOSED = morvuStreamKinds.Closed, DEVICE = morvuStreamKinds.Device, FILE = morvuStreamKinds.File;

  function loadFactory(name) {
    if (factories[name]) return factories[name];
    factories[name] = new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = name + '.js';
      script.onload = function () { resolve(window[name]); };
      script.onerror = function () { reject(new Error('cannot load ' + name + '.js')); };
      document.head.appendChild(script);
    });
    return factories[name];
  }

  function tokens(line) {
    return line.split(' ').filter(function (t) { return t !== ''; });
  }

  // The lists to draw, each a list of {value, mark}, from the text the program
  // has printed so far.
  function lists(program, text, ended) {
    var draw = kinds[program.output].draw;
    if (draw === 'empty') return ended ? [{title: 'Before', nodes: []}, {title: 'After', nodes: []}] : [];
    if (draw === 'inserted') {
      if (text === '') return [];
      var after = [], before = [];
      var values = tokens(text);
      for (var i = 0; i < values.length; ++i) {
        before.push({value: values[i]});
        after.push({value: values[i]});
        if (values[i].charAt(0) === '-' && i + 1 < values.length) {
          after.push({value: values[++i], mark: 'inserted'});
        }
      }
      return [{title: 'Before', nodes: before}, {title: 'After', nodes: after}];
    }
    var lines = text.split('\r\n');
    if (lines.length < 2) return [];
    var first = tokens(lines[0]);
    var result = [{title: 'Before', nodes: first.map(function (v) { return {value: v}; })}];
    if (lines.length < 3) return result;
    var second = tokens(lines[1]);
    // The second line is the first with some elements left out.
    var j = 0;
    result[0].nodes.forEach(function (node) {
      if (j < second.length && second[j] === node.value) ++j; else node.mark = 'removed';
    });
    result.push({title: 'After', nodes: second.map(function (v) { return {value: v}; })});
    return result;
  }

  function item(cls, text) {
    var li = document.createElement('li');
    li.className = cls;
    li.textContent = text;
    return li;
  }

  function draw(program, text, ended) {
    var drawing = $('drawing');
    drawing.textContent = '';
    lists(program, text, ended).forEach(function (list) {
      var figure = document.createElement('figure');
      figure.className = 'list';
      figure.dataset.list = list.title.toLowerCase();
      var caption = document.createElement('figcaption');
      caption.textContent = list.title + (list.nodes.length === 0 ? ': the empty list' : '');
      figure.appendChild(caption);
      var ol = document.createElement('ol');
      ol.className = 'nodes';
      ol.appendChild(item('head', 'Head'));
      list.nodes.forEach(function (node) {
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
      ol.appendChild(item('nil', 'nil'));
      figure.appendChild(ol);
      drawing.appendChild(figure);
    });
  }

  // The standard streams of one run: a console, and the input file of the
  // page's own file system.
  function makeHost(program, fileBytes, shown) {
    var decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    var panes = {1: $('output'), 2: $('report')};
    var typed = [];       // bytes of the typed line not yet read
    var inputEnded = false;
    var waiting = null;   // the read that waits for a line
    var files = {};
    var nextHandle = 3;

    function answer(size) {
      var bytes = Uint8Array.from(typed.splice(0, size));
      return bytes;
    }
    function stopWaiting() {
      $('line').disabled = $('send').disabled = $('end-input').disabled = true;
    }
    var host = {
      kind: function (fd) {
        if (fd <= 2) return DEVICE;
        return files[fd] ? FILE : CLOSED;
      },
      write: function (fd, bytes) {
        if (fd === 1 || fd === 2) {
          var text = decoders[fd].decode(bytes, {stream: true});
          panes[fd].textContent += text;
          if (fd === 1) shown(panes[1].textContent);
          return bytes.length;
        }
        throw {code: 'EBADF'};
      },
      read: function (fd, size) {
        if (fd === 0) {
          if (typed.length > 0 || inputEnded) return answer(size);
          return new Promise(function (resolve) {
            waiting = function () { stopWaiting(); resolve(answer(size)); };
            $('line').disabled = $('send').disabled = $('end-input').disabled = false;
            $('line').focus();
          });
        }
        var file = files[fd];
        if (!file) throw {code: 'EBADF'};
        var part = file.bytes.subarray(file.at, file.at + size);
        file.at += part.length;
        return part;
      },
      open: function (name) {
        if (program.input !== 'reads-file' || name !== 'morvu_3_inp.txt') throw {code: 'ENOENT'};
        files[nextHandle] = {bytes: fileBytes, at: 0};
        return nextHandle++;
      },
      close: function (fd) {
        delete files[fd];
      },
      // The page's side: a line typed, or the end of input.
      type: function (line) {
        if (!waiting) return;
        typed = Array.from(new TextEncoder().encode(line + '\n'));
        var w = waiting; waiting = null; w();
      },
      end: function () {
        if (!waiting) return;
        inputEnded = true;
        var w = waiting; waiting = null; w();
      }
    };
    return host;
  }

  var current = null;

  function inputBytes() {
    return uploaded || new TextEncoder().encode($('file-text').value);
  }

  function run(event) {
    event.preventDefault();
    if (running) return;
    var program = programs[$('program').value];
    running = true;
    $('run').disabled = true;
    $('output').textContent = '';
    $('report').textContent = '';
    $('status').textContent = 'running';
    draw(program, '', false);
    var host = makeHost(program, inputBytes(), function (text) { draw(program, text, false); });
    current = host;
    loadFactory(program.name)
      .then(function (factory) { return factory({morvuHost: host}); })
      .then(function (instance) {
        // Called so, main's status survives the closing wait's suspension.
        return instance.ccall('main', 'number', [], [], {async: true});
      })
      .then(function (status) {
        $('status').textContent = String(status);
        draw(program, $('output').textContent, true);
      }, function (error) {
        $('status').textContent = 'the module failed: ' + error;
      })
      .then(function () {
        running = false;
        current = null;
        $('run').disabled = false;
        $('line').disabled = $('send').disabled = $('end-input').disabled = true;
      });
  }

  function choose() {
    var program = programs[$('program').value];
    // What a run shows, in the table's words.
    $('about').textContent = program.shows.charAt(0).toUpperCase() + program.shows.slice(1) + '.' +
      (program.waits === 'waits' ? ' Then it waits for a line of input.' : '');
    $('input-file').hidden = program.input !== 'reads-file';
  }

  morvuPrograms.forEach(function (program) {
    programs[program.name] = program;
    var option = document.createElement('option');
    option.value = option.textContent = program.name;
    $('program').appendChild(option);
  });
  $('program').addEventListener('change', choose);
  $('setup').addEventListener('submit', run);
  $('line-form').addEventListener('submit', function (event) {
    event.preventDefault();
    if (current) current.type($('line').value);
    $('line').value = '';
  });
  $('end-input').addEventListener('click', function () { if (current) current.end(); });
  // Ctrl+D in the input line ends the input, as on a terminal.
  $('line').addEventListener('keydown', function (event) {
    if (event.ctrlKey && event.key === 'd') {
      event.preventDefault();
      if (current) current.end();
    }
  });
  $('file-text').addEventListener('input', function () { uploaded = null; });
  $('file-upload').addEventListener('change', function () {
    var file = $('file-upload').files[0];
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      uploaded = new Uint8Array(buffer);
      $('file-text').value = new TextDecoder().decode(uploaded);
    });
  });
  fetch('morvu_3_inp.txt').then(function (r) { return r.text(); }).then(function (text) {
    exampleText = text;
    if ($('file-text').value === '') $('file-text').value = exampleText;
  }, function () {});
  choose();
})();
