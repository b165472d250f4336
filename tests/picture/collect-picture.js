// Test collector: after the page's timer has ticked, writes what each clock element, the location box,
// the layers and the sidebars show into <pre id="orbiclock-results">, one record per line, fields
// separated by tabs and each field URI-encoded. Texts are kept as they are (no-break spaces included).
(function () {
  function record(fields) {
    return fields.map(function (f) { return encodeURIComponent(String(f)); }).join('\t');
  }

  // The text of an element's child nodes, line by line: a new line at every <br>.
  function linesOf(element) {
    var lines = [''];
    Array.prototype.forEach.call(element.childNodes, function (child) {
      if (child.nodeName === 'BR') lines.push('');
      else lines[lines.length - 1] += child.textContent;
    });
    return lines;
  }

  function px(value) { return parseFloat(value); }

  function clockRecord(div) {
    var style = getComputedStyle(div);
    var bold = div.querySelector('b');
    var img = div.querySelector('img');
    var lines = bold ? linesOf(bold) : [];
    return record(['clock', div.id, px(div.style.left), px(div.style.top), style.color,
                   getComputedStyle(bold || div).fontWeight,
                   img ? img.getAttribute('src') : '', img ? (img.getAttribute('title') || '') : '',
                   lines.length].concat(lines));
  }

  function boxRecord(div) {
    var style = getComputedStyle(div);
    var lines = linesOf(div);
    return record(['box', div.id, px(div.style.left), px(div.style.top), style.color, style.fontWeight,
                   div.querySelectorAll('img').length, lines.length].concat(lines));
  }

  function collect() {
    var out = [];
    Array.prototype.forEach.call(document.querySelectorAll('div[id^="Clock"]'), function (div) {
      if (div.id === 'Clock000') out.push(boxRecord(div));
      else out.push(clockRecord(div));
    });
    ['Dotted1', 'Dotted2', 'Solid1', 'Solid2'].forEach(function (id) {
      var layer = document.getElementById(id);
      if (layer) {
        var img = layer.querySelector('img');
        out.push(record(['layer', id, px(layer.style.left), px(layer.style.top), getComputedStyle(layer).zIndex,
                         img ? img.getAttribute('src') : '']));
      }
    });
    ['sidebarleft', 'sidebarright', 'bglayer'].forEach(function (id) {
      var element = document.getElementById(id);
      if (element) {
        var style = getComputedStyle(element);
        out.push(record(['fixed', id, px(style.left), px(style.top), style.zIndex]));
      }
    });
    // What decides the painting: each positioned element's z-index, in document order.
    var stacked = '#bglayer, div[id^="Clock"], #Dotted1, #Dotted2, #Solid1, #Solid2, #sidebarleft, #sidebarright';
    Array.prototype.forEach.call(document.querySelectorAll(stacked), function (element) {
      out.push(record(['stack', element.id, getComputedStyle(element).zIndex, getComputedStyle(element).position]));
    });
    document.getElementById('orbiclock-results').textContent = out.join('\n');
  }

  window.setTimeout(collect, 3200);
})();
