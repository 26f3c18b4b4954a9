// The drawing of one step: the list's nodes as boxes (a header list's header
// node first, whose Next is the first element), the nodes the list does not
// hold apart (made and not yet linked, or released, crossed), each running
// function as a frame with its value variables and its pointers, and every
// pointer, a variable or a node's Next, as an arrow drawn to the box it holds.
'use strict';

(function (page) {
  var SVG = 'http://www.w3.org/2000/svg';

  function element(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // A node as a box of two fields; `name` is how the words call it.
  function box(address, node, kind, marks) {
    var li = element('li', 'snode' + (kind ? ' ' + kind : '') + (marks ? ' ' + marks : ''));
    li.dataset.address = address;
    var value = kind === 'header' ? element('span', 'field header-value', 'header')
                                  : element('span', 'field value', String(node.value));
    li.appendChild(value);
    li.appendChild(element('span', 'field next', node.next === 0 ? 'nil' : 'Next'));
    if (marks) li.appendChild(element('span', 'mark', ' (' + marks.trim() + ')'));
    return li;
  }

  // The list's nodes from the head (a header list's header node first), as
  // the step's memory links them.
  function chain(step) {
    var order = [], seen = {};
    var at = step.head;
    while (at !== 0 && step.nodes[at] && !seen[at]) {
      seen[at] = true;
      order.push(at);
      if (step.nodes[at].released) break;
      at = step.nodes[at].next;
    }
    return order;
  }

  // The running functions, each a frame of its variables; the pointers
  // drawn, each with the label its arrow starts from.
  function drawFrames(figure, step, before) {
    var frames = element('div', 'frames');
    var pointers = [];
    step.frames.forEach(function (frame, depth) {
      var box = element('div', 'frame' + (depth === step.frames.length - 1 ? ' running' : ''));
      box.dataset.function = frame.function;
      box.appendChild(element('span', 'frame-name', frame.function));
      frame.variables.forEach(function (v) {
        var old = null;
        if (before && before.frames[depth] && before.frames[depth].function === frame.function) {
          old = before.frames[depth].variables.filter(function (o) { return o.name === v.name; })[0] || null;
        }
        var changed = !old || ('pointer' in v ? old.pointer !== v.pointer : old.value !== v.value);
        if ('pointer' in v) {
          var label = element('span', 'pointer' + (changed && before ? ' changed' : ''),
                              v.pointer === 0 ? v.name + ' = nil' : v.name);
          label.dataset.name = v.name;
          label.dataset.frame = frame.function;
          box.appendChild(label);
          if (v.pointer !== 0) pointers.push({label: label, to: v.pointer, name: v.name});
        } else {
          var shown = element('span', 'local' + (changed && before ? ' changed' : ''), v.name + ' = ' + v.value);
          shown.dataset.name = v.name;
          box.appendChild(shown);
        }
      });
      // The running function's value, at the return that returns it.
      if (depth === step.frames.length - 1 && step.returned !== undefined) {
        box.appendChild(element('span', 'local returned changed', 'returns ' + step.returned));
      }
      frames.appendChild(box);
    });
    figure.appendChild(frames);
    return pointers;
  }

  // The list as linked from the head, then the nodes it does not hold.
  function drawNodes(figure, step, before, header) {
    var listed = chain(step), inList = {};
    listed.forEach(function (a) { inList[a] = true; });
    var was = before ? before.nodes : {};
    function marksOf(address) {
      var node = step.nodes[address], old = was[address];
      if (node.released) return 'removed';
      if (!before) return '';
      if (!old || step.made.indexOf(Number(address)) >= 0) return 'inserted';
      return old.next !== node.next ? 'relinked' : '';
    }
    var row = element('ol', 'snodes');
    row.setAttribute('aria-label', 'The list');
    listed.forEach(function (address, i) {
      var kind = header && i === 0 ? 'header' : '';
      row.appendChild(box(address, step.nodes[address], kind, marksOf(address)));
    });
    if (listed.length === 0) row.appendChild(element('li', 'nil', 'nil'));
    figure.appendChild(row);
    var apart = element('ol', 'snodes apart');
    apart.setAttribute('aria-label', 'Nodes outside the list');
    Object.keys(step.nodes).forEach(function (address) {
      if (inList[address]) return;
      apart.appendChild(box(address, step.nodes[address], '', marksOf(address) || 'inserted'));
    });
    step.released.forEach(function (r) {
      if (step.nodes[r.address]) return;
      apart.appendChild(box(r.address, {value: r.value, next: r.next, released: true}, '', 'removed'));
    });
    if (apart.children.length) figure.appendChild(apart);
  }

  function arrowLayer(figure) {
    var svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('class', 'arrows');
    svg.setAttribute('aria-hidden', 'true');
    var defs = document.createElementNS(SVG, 'defs');
    var marker = document.createElementNS(SVG, 'marker');
    marker.setAttribute('id', 'arrow-head');
    marker.setAttribute('viewBox', '0 0 10 10');
    marker.setAttribute('refX', '10');
    marker.setAttribute('refY', '5');
    marker.setAttribute('markerWidth', '7');
    marker.setAttribute('markerHeight', '7');
    marker.setAttribute('orient', 'auto-start-reverse');
    var head = document.createElementNS(SVG, 'path');
    head.setAttribute('d', 'M 0 0 L 10 5 L 0 10 z');
    marker.appendChild(head);
    defs.appendChild(marker);
    svg.appendChild(defs);
    figure.appendChild(svg);
    return svg;
  }

  // The arrows, over the boxes as laid out: every Next, then every pointer.
  function drawArrows(figure, step, before, pointers) {
    var svg = arrowLayer(figure);
    var was = before ? before.nodes : {};
    var origin = figure.getBoundingClientRect();
    svg.setAttribute('width', origin.width);
    svg.setAttribute('height', origin.height);
    function boxOf(address) {
      return figure.querySelector('.snode[data-address="' + address + '"]');
    }
    function arrow(cls, from, to, data) {
      var a = from.getBoundingClientRect(), b = to.getBoundingClientRect();
      var x1, y1, x2, y2;
      if (cls.indexOf('link') === 0 && Math.abs(a.top - b.top) < 4 && b.left >= a.right) {
        x1 = a.right; y1 = a.top + a.height / 2; x2 = b.left; y2 = b.top + b.height / 2;
      } else {
        // From below or above the start to the nearer edge of the box.
        var down = b.top >= a.bottom;
        x1 = a.left + a.width / 2; y1 = down ? a.bottom : a.top;
        x2 = b.left + b.width / 2; y2 = down ? b.top : b.bottom;
      }
      var line = document.createElementNS(SVG, 'line');
      line.setAttribute('class', 'arrow ' + cls);
      line.setAttribute('x1', x1 - origin.left);
      line.setAttribute('y1', y1 - origin.top);
      line.setAttribute('x2', x2 - origin.left);
      line.setAttribute('y2', y2 - origin.top);
      line.setAttribute('marker-end', 'url(#arrow-head)');
      Object.keys(data).forEach(function (key) { line.dataset[key] = data[key]; });
      svg.appendChild(line);
    }
    Object.keys(step.nodes).forEach(function (address) {
      var node = step.nodes[address], from = boxOf(address), to = boxOf(node.next);
      if (!from || !to || node.next === 0 || node.released) return;
      var old = was[address];
      arrow('link' + (before && old && old.next !== node.next ? ' relinked' : ''),
            from.querySelector('.next'), to, {from: address, to: node.next});
    });
    pointers.forEach(function (p) {
      var to = boxOf(p.to);
      if (to) arrow('pointer' + (p.label.classList.contains('changed') ? ' changed' : ''), p.label, to, {name: p.name, to: p.to});
    });
  }

  // step, before: the reader's records (web/step_reader.js); header: whether
  // the list has a header node.
  page.drawStep = function (into, step, before, header) {
    into.textContent = '';
    var figure = element('figure', 'step-figure');
    into.appendChild(figure);
    var pointers = drawFrames(figure, step, before);
    drawNodes(figure, step, before, header);
    drawArrows(figure, step, before, pointers);
  };
})(morvuPage);
