// The console: the panes of standard output and standard error, the note on
// a failure report, the module's memory and the download of the whole
// output.
'use strict';

(function (page) {
  var $ = page.$;

  // One stream's pane: the first and the last characters of what was
  // written, with how much lies between; appended to, never rebuilt.
  // hiddenEmpty: the pane shows only once something is written to it.
  page.makePane = function (pane, hiddenEmpty) {
    var PANE_END = page.PANE_END;
    pane.textContent = '';
    pane.hidden = Boolean(hiddenEmpty);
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
        if (text !== '') pane.hidden = false;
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
  };

  // What a report's message means, for a learner; the report stays as the
  // program wrote it.
  var reportNotes = [
    [/^Invalid numeric input/m, 'Error code 106: the input file holds a token that is not an integer as the program reads them (a letter, a stray sign, a byte-order mark). The loader stops at it, so the list is never printed. The address is where the failed read is in the module.'],
    [/^Out of memory/m, 'The heap could not supply one more node: the module\'s memory has reached what the browser allows it.'],
    [/^(File not found|Invalid filename|Too many open files|File access denied|Read beyond end of file|Disk full|I\/O error)/m, 'A statement on a stream or a file failed, with the error code the message names; the program stops at the first failed statement.']
  ];
  page.reportNote = function (report) {
    for (var i = 0; i < reportNotes.length; ++i) {
      if (reportNotes[i][0].test(report)) return reportNotes[i][1];
    }
    return '';
  };

  page.showMemory = function (bytes) {
    if (!bytes) return;
    $('memory').textContent = (bytes / 1048576).toFixed(1) + ' MiB';
    $('memory').dataset.bytes = bytes;
  };

  page.offerDownload = function (chunks) {
    var size = chunks.reduce(function (sum, chunk) { return sum + chunk.length; }, 0);
    $('download').hidden = size === 0;
    $('download').textContent = 'Download the whole standard output (' + size + ' bytes)';
    $('download').dataset.bytes = size;
  };

  // The console as a new run finds it.
  page.clearConsole = function () {
    $('output').textContent = '';
    $('report').textContent = '';
    $('report').hidden = true;
    $('report-note').textContent = '';
    $('typed').textContent = '';
    $('result').textContent = '';
    $('status').textContent = 'running';
    $('memory').textContent = '';
    $('download').hidden = true;
  };

  // The input line, its Enter and its end of input, open only at the wait.
  page.openInputLine = function (open) {
    $('line').disabled = $('send').disabled = $('end-input').disabled = !open;
  };
})(morvuPage);
