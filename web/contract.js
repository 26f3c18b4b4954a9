// The page's shared ground, loaded first: what the build and the web layer
// fix, the page's limits and the byte helpers. Every script of the page adds
// its part to morvuPage (a page opened from a file may load no module, so
// the scripts share one object); index.html loads them in order.
'use strict';

var morvuPage = (function () {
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
  function sameBytes(a, b) {
    return a.length === b.length && a.every(function (byte, i) { return byte === b[i]; });
  }

  // What the build and the web layer fix, read here only: the program table,
  // the kinds of stream in the order the web layer counts them, the modules
  // and the example input as scripts (a page opened from a file may fetch
  // nothing).
  var contract = {
    programs: self.morvuPrograms,
    kinds: {CLOSED: self.morvuStreamKinds.Closed, DEVICE: self.morvuStreamKinds.Device,
            FILE: self.morvuStreamKinds.File, PIPE: self.morvuStreamKinds.Pipe},
    moduleScript: function (name) { return name + '.module.js'; },
    module: function (name) { return self.morvuModules && self.morvuModules[name]; },
    stepsScript: function (name) { return name + '.steps.js'; },
    steps: function (name) { return self.morvuSteps && self.morvuSteps[name]; },
    stepsFactory: function (name) { return name + '_steps'; },
    inputName: 'morvu_3_inp.txt',
    example: function () { return self.morvuData ? bytesOfBase64(self.morvuData['morvu_3_inp.txt']) : new Uint8Array(0); }
  };

  return {
    $: function (id) { return document.getElementById(id); },
    contract: contract,
    // The drawing shows so many boxes of a list; the console so many
    // characters at each end of the output, the whole of it being in the
    // download.
    DRAWN: 200,
    PANE_END: 32768,
    // An input larger than this stays out of the page's address; one larger
    // than TEXT_MOST is held as bytes, not as text to type in, of which
    // FILE_HEAD bytes are shown.
    SHARED_INPUT: 8192,
    TEXT_MOST: 65536,
    FILE_HEAD: 1024,
    // What the clock's reading can be, which a seed stands for.
    CLOCK_MOST: BigInt('18446744073709551615'),
    // The learner's list holds so many values at most, and is stepped
    // through up to so many.
    OWN_MOST: 1000,
    STEPPED_MOST: 50,
    bytesOfBase64: bytesOfBase64,
    base64OfBytes: base64OfBytes,
    textOf: textOf,
    sameBytes: sameBytes
  };
})();
