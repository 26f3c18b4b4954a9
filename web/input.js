// What a run is given: the program, its input file, the seed and a list of
// one's own, and the page's address that keeps them to be shared.
'use strict';

(function (page) {
  var $ = page.$;
  var uploaded = null;  // the bytes of an uploaded input file, until the text is edited
  page.programs = {};

  // The learner's list: integers separated by blanks or commas.
  page.ownValues = function () {
    var words = $('own-list').value.split(/[\s,]+/).filter(function (w) { return w !== ''; });
    var bad = words.filter(function (w) { return !/^[+-]?[0-9]+$/.test(w); });
    if (bad.length > 0) return {error: '"' + bad[0] + '" is not an integer.'};
    if (words.length > page.OWN_MOST) return {error: 'At most ' + page.OWN_MOST + ' values, to follow them.'};
    return words.map(Number);
  };

  // Digits only: what the clock's reading can be.
  page.seedText = function () {
    var digits = $('seed').value.trim();
    return /^[0-9]{1,19}$/.test(digits) ? digits : '';
  };

  page.inputBytes = function () {
    return uploaded || new TextEncoder().encode($('file-text').value);
  };

  function showMark() {
    var bytes = page.inputBytes();
    $('bom-note').hidden = !(bytes.length >= 3 && bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF);
  }

  // The chosen program and its input in the page's address, so that a
  // reload keeps them and the address can be sent to someone.
  page.keep = function () {
    var fields = new URLSearchParams();
    fields.set('program', $('program').value);
    if (page.seedText() !== '') fields.set('seed', page.seedText());
    if ($('source-own').checked) fields.set('list', $('own-list').value);
    var bytes = page.inputBytes();
    if (!page.sameBytes(bytes, page.contract.example()) && bytes.length <= page.SHARED_INPUT) {
      fields.set('input', page.base64OfBytes(bytes));
    }
    history.replaceState(null, '', '#' + fields.toString());
  };

  function setInput(bytes, asUploaded) {
    $('file-text').value = page.textOf(bytes);
    // Bytes that the text area cannot give back as they are stay as bytes.
    var back = new TextEncoder().encode($('file-text').value);
    uploaded = asUploaded && !page.sameBytes(back, bytes) ? bytes : null;
    showMark();
  }

  page.restore = function () {
    var fields = new URLSearchParams(location.hash.slice(1));
    if (page.programs[fields.get('program')]) $('program').value = fields.get('program');
    $('seed').value = fields.get('seed') || '';
    $('own-list').value = fields.get('list') || '';
    $('source-own').checked = fields.has('list');
    $('source-program').checked = !fields.has('list');
    var input = fields.get('input');
    var bytes = null;
    if (input !== null) {
      try { bytes = page.bytesOfBase64(input); } catch (e) { bytes = null; }
    }
    setInput(bytes || page.contract.example(), bytes !== null);
  };

  // What the chosen program takes, and what a run of it shows, in the
  // table's words.
  page.choose = function () {
    var program = page.programs[$('program').value];
    $('about').textContent = program.shows.charAt(0).toUpperCase() + program.shows.slice(1) + '.' +
      (program.waits === 'waits' ? ' Then it waits for a line of input.' : '');
    $('input-file').hidden = program.input !== 'reads-file';
    $('seed-set').hidden = program.list !== 'random';
  };

  page.contract.programs.forEach(function (program) {
    page.programs[program.name] = program;
    var option = document.createElement('option');
    option.value = option.textContent = program.name;
    $('program').appendChild(option);
  });
  $('file-text').addEventListener('input', function () { uploaded = null; showMark(); });
  $('file-text').addEventListener('change', page.keep);
  $('seed').addEventListener('change', page.keep);
  $('own-list').addEventListener('change', page.keep);
  $('own-list').addEventListener('input', function () { $('source-own').checked = true; });
  $('source-own').addEventListener('change', page.keep);
  $('source-program').addEventListener('change', page.keep);
  $('file-upload').addEventListener('change', function () {
    var file = $('file-upload').files[0];
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      setInput(new Uint8Array(buffer), true);
      page.keep();
    });
  });
  $('reset').addEventListener('click', function () {
    $('file-upload').value = '';
    setInput(page.contract.example(), false);
    page.keep();
  });
})(morvuPage);
