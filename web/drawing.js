// The drawing: the list before and after the operation, as boxes and arrows
// from Head to nil, read from what the program printed or from the module's
// memory.
'use strict';

(function (page) {
  var $ = page.$;

  // Counts the elements of morvu_3's printed line as it goes: every one, and
  // those the operation put there (the one behind each negative).
  page.makeCounter = function () {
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
  };

  function tokens(line) {
    return line.split(' ').filter(function (t) { return t !== ''; });
  }

  function insertedLists(text, whole, counts) {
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

  function removedLists(text) {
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

  // The lists to draw, each {title, nodes: [{value, mark}], total}, from the
  // text the program printed: all of it, or its head with the counts. The
  // build says what the drawing of the program's output marks: the removed
  // elements of the two lines printed (before, after), the inserted ones of
  // the one line printed, or none, the list being empty and never printed.
  page.lists = function (program, text, whole, counts) {
    if (program.marks === 'none') return [{title: 'Before', nodes: [], total: 0}, {title: 'After', nodes: [], total: 0}];
    if (program.marks === 'inserted') return insertedLists(text, whole, counts);
    return removedLists(text);
  };

  function item(cls, text) {
    var li = document.createElement('li');
    li.className = cls;
    li.textContent = text;
    return li;
  }

  function box(node) {
    var li = item('node' + (node.mark ? ' ' + node.mark : ''), '');
    var span = document.createElement('span');
    span.className = 'box';
    var value = document.createElement('span');
    value.className = 'value';
    value.textContent = node.value;
    span.appendChild(value);
    if (node.mark) {
      // Said in words too, for a screen reader.
      var mark = document.createElement('span');
      mark.className = 'mark';
      mark.textContent = ' (' + node.mark + ')';
      span.appendChild(mark);
    }
    li.appendChild(span);
    return li;
  }

  page.drawLists = function (found, into) {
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
      list.nodes.slice(0, page.DRAWN).forEach(function (node) { ol.appendChild(box(node)); });
      var shown = Math.min(list.nodes.length, page.DRAWN);
      if (list.total > shown) ol.appendChild(item('more', '… and ' + (list.total - shown) + ' more'));
      else ol.appendChild(item('nil', 'nil'));
      figure.appendChild(ol);
      drawing.appendChild(figure);
    });
  };

  page.drawNote = function (text) {
    var drawing = $('drawing');
    drawing.textContent = '';
    var note = document.createElement('p');
    note.className = 'no-list';
    note.textContent = text;
    drawing.appendChild(note);
  };

  // A learner's list, read before and after from the module's memory: the
  // nodes only after are made, those only before released.
  page.markOwnLists = function (before, after) {
    var inAfter = {};
    after.nodes.forEach(function (node) { inAfter[node.address] = true; });
    var inBefore = {};
    before.nodes.forEach(function (node) {
      inBefore[node.address] = true;
      if (!inAfter[node.address]) node.mark = 'removed';
    });
    after.nodes.forEach(function (node) {
      if (!inBefore[node.address]) node.mark = 'inserted';
    });
    return [{title: 'Before', nodes: before.nodes, total: before.nodes.length},
            {title: 'After', nodes: after.nodes, total: after.nodes.length}];
  };
})(morvuPage);
