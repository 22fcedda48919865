// SPDX-License-Identifier: MIT
// The page's ways of drawing a screen of colour indices into its canvas,
// shared by the viewer's showings and the scenes. Each takes the screen as
// its indices (one byte a pixel, top row first), a serial that changes when
// the indices do, and its 256 colours as canvas pixel values (red in the low
// byte, opaque); each draws only when a colour or a pixel changed.
//
// - '2d' (the default): the indices laid out once, per colour index, as the
//   runs of pixels that show it; a colour change writes only the runs of the
//   entries that changed into the canvas's image and puts back only the
//   rectangles they lie in;
// - 'full': every present colours the whole image and puts all of it (the
//   earlier way, kept to measure the others against);
// - 'webgl': the indices as an 8-bit texture, the colours as a 256 x 1
//   texture, looked up by a fragment shader.
//
// present gives the rectangles of the canvas it drew ({x, y, width,
// height}), none when nothing changed.
"use strict";
var TintwaveDrawing = (function () {
  // Rows of the screen per band of the dirty rectangles: a change is put
  // back as one rectangle per band of this many rows, spanning the columns
  // its entries touch there.
  const BAND_ROWS = 16;
  // Above this share of the pixels changed, one pass over the whole image is
  // cheaper than the runs.
  const WHOLE_SHARE = 1 / 3;

  // Where each colour index shows: the runs of equal indices on each row,
  // grouped by index (start offset and length, the runs of index i from
  // first[i] to first[i + 1]), how many pixels show it, and for every band
  // of rows the columns its runs there span.
  function layOut(indices, width, height) {
    const bands = Math.ceil(height / BAND_ROWS);
    const first = new Uint32Array(257);
    const pixelsOf = new Uint32Array(256);
    for (let y = 0, p = 0; y < height; y++) {
      let previous = -1;
      for (let x = 0; x < width; x++, p++) {
        const v = indices[p];
        if (v !== previous) { first[v + 1]++; previous = v; }
        pixelsOf[v]++;
      }
    }
    for (let i = 0; i < 256; i++) first[i + 1] += first[i];
    const starts = new Uint32Array(first[256]);
    const lengths = new Uint32Array(first[256]);
    // Per index and band: the first column and one past the last.
    const spanLeft = new Int32Array(256 * bands).fill(width);
    const spanRight = new Int32Array(256 * bands);
    const next = first.slice(0, 256);
    for (let y = 0, p = 0; y < height; y++) {
      const band = (y / BAND_ROWS) | 0;
      let x = 0;
      while (x < width) {
        const v = indices[p];
        const begin = x;
        while (x < width && indices[p] === v) { x++; p++; }
        const k = next[v]++;
        starts[k] = y * width + begin;
        lengths[k] = x - begin;
        const at = v * bands + band;
        if (begin < spanLeft[at]) spanLeft[at] = begin;
        if (x > spanRight[at]) spanRight[at] = x;
      }
    }
    // The columns a change spans in each band, worked out per present.
    const left = new Int32Array(bands);
    const right = new Int32Array(bands);
    return { width, height, bands, first, starts, lengths, pixelsOf, spanLeft, spanRight, left, right };
  }

  // putImageData through the runs of the entries that changed.
  function makeCanvas2d(canvas, whole) {
    const context = canvas.getContext('2d', { alpha: false });
    let image = null;
    let out = null;
    let layout = null;
    let shownSerial = null;
    const shown = new Uint32Array(256);
    const changed = new Uint8Array(256);

    function drawWhole(s) {
      const n = s.width * s.height;
      const colours = s.colours;
      const indices = s.indices;
      for (let i = 0; i < n; i++) out[i] = colours[indices[i]];
      context.putImageData(image, 0, 0);
      return [{ x: 0, y: 0, width: s.width, height: s.height }];
    }

    return {
      name: whole ? 'full' : '2d',
      clear(width, height) {
        canvas.width = width;
        canvas.height = height;
        context.fillStyle = '#000';
        context.fillRect(0, 0, width, height);
        image = null;
        layout = null;
        shownSerial = null;
      },
      present(s) {
        if (!image || image.width !== s.width || image.height !== s.height) {
          image = context.createImageData(s.width, s.height);
          out = new Uint32Array(image.data.buffer);
          shownSerial = null;
        }
        if (whole || s.pixelsSerial !== shownSerial) {
          // New pixels are drawn whole; their runs are laid out only once a
          // change of colours alone wants them, so pixels that change at
          // every present (an overlay crossing a scene) cost no layout.
          shown.set(s.colours);
          shownSerial = s.pixelsSerial;
          layout = null;
          return drawWhole(s);
        }
        const colours = s.colours;
        let changedPixels = 0;
        let any = false;
        for (let i = 0; i < 256; i++) {
          const differs = colours[i] !== shown[i];
          changed[i] = differs ? 1 : 0;
          if (differs) { if (layout) changedPixels += layout.pixelsOf[i]; any = true; }
        }
        if (!any) return [];
        if (!layout) {
          layout = layOut(s.indices, s.width, s.height);
          changedPixels = 0;
          for (let i = 0; i < 256; i++) if (changed[i]) changedPixels += layout.pixelsOf[i];
        }
        shown.set(colours);
        if (changedPixels > WHOLE_SHARE * s.width * s.height) return drawWhole(s);
        const { bands, first, starts, lengths, spanLeft, spanRight, left, right } = layout;
        left.fill(s.width);
        right.fill(0);
        for (let i = 0; i < 256; i++) {
          if (!changed[i]) continue;
          const c = colours[i];
          for (let k = first[i], end = first[i + 1]; k < end; k++) {
            const start = starts[k];
            out.fill(c, start, start + lengths[k]);
          }
          for (let b = 0, at = i * bands; b < bands; b++, at++) {
            if (spanLeft[at] < left[b]) left[b] = spanLeft[at];
            if (spanRight[at] > right[b]) right[b] = spanRight[at];
          }
        }
        // One rectangle per band that changed; neighbouring bands with the
        // same columns go as one.
        const drawn = [];
        for (let b = 0; b < bands;) {
          if (right[b] <= left[b]) { b++; continue; }
          let e = b + 1;
          while (e < bands && left[e] === left[b] && right[e] === right[b]) e++;
          const rect = { x: left[b], y: b * BAND_ROWS, width: right[b] - left[b],
                         height: Math.min(e * BAND_ROWS, s.height) - b * BAND_ROWS };
          context.putImageData(image, 0, 0, rect.x, rect.y, rect.width, rect.height);
          drawn.push(rect);
          b = e;
        }
        return drawn;
      },
      // Waits until what was drawn has reached the canvas.
      finish() { context.getImageData(0, 0, 1, 1); },
      pixels() { return context.getImageData(0, 0, canvas.width, canvas.height).data; },
    };
  }

  // WebGL: the indices as an 8-bit texture, looked up in a 256 x 1 colour
  // texture by the fragment shader.
  function makeWebgl(canvas) {
    const gl = canvas.getContext('webgl', { alpha: false, antialias: false, preserveDrawingBuffer: true });
    if (!gl) return null;
    const shader = (type, text) => {
      const sh = gl.createShader(type);
      gl.shaderSource(sh, text);
      gl.compileShader(sh);
      return sh;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER,
      'attribute vec2 p; varying vec2 uv;' +
      'void main() { uv = vec2((p.x + 1.0) / 2.0, (1.0 - p.y) / 2.0); gl_Position = vec4(p, 0.0, 1.0); }'));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
      'precision mediump float; varying vec2 uv; uniform sampler2D pixels; uniform sampler2D colours;' +
      'void main() { float i = texture2D(pixels, uv).r * 255.0;' +
      ' gl_FragColor = texture2D(colours, vec2((i + 0.5) / 256.0, 0.5)); }'));
    gl.linkProgram(program);
    gl.useProgram(program);
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const where = gl.getAttribLocation(program, 'p');
    gl.enableVertexAttribArray(where);
    gl.vertexAttribPointer(where, 2, gl.FLOAT, false, 0, 0);
    const texture = (unit) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      for (const [k, v] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                            [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
        gl.texParameteri(gl.TEXTURE_2D, k, v);
      }
      return t;
    };
    texture(0);
    texture(1);
    gl.uniform1i(gl.getUniformLocation(program, 'pixels'), 0);
    gl.uniform1i(gl.getUniformLocation(program, 'colours'), 1);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    let shownSerial = null;
    const shown = new Uint32Array(256);
    return {
      name: 'webgl',
      clear(width, height) {
        canvas.width = width;
        canvas.height = height;
        gl.viewport(0, 0, width, height);
        gl.clearColor(0, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        shownSerial = null;
      },
      present(s) {
        let any = s.pixelsSerial !== shownSerial;
        if (any) {
          gl.viewport(0, 0, s.width, s.height);
          gl.activeTexture(gl.TEXTURE0);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, s.width, s.height, 0, gl.LUMINANCE,
                        gl.UNSIGNED_BYTE, s.indices);
          shownSerial = s.pixelsSerial;
        }
        for (let i = 0; i < 256 && !any; i++) any = s.colours[i] !== shown[i];
        if (!any) return [];
        shown.set(s.colours);
        gl.activeTexture(gl.TEXTURE1);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                      new Uint8Array(shown.buffer));
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        return [{ x: 0, y: 0, width: s.width, height: s.height }];
      },
      finish() { gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)); },
      pixels() {
        const width = canvas.width;
        const height = canvas.height;
        const rows = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
        const out = new Uint8Array(rows.length);
        const stride = width * 4;
        for (let y = 0; y < height; y++) {
          out.set(rows.subarray((height - 1 - y) * stride, (height - y) * stride), y * stride);
        }
        return out;
      },
    };
  }

  // The way of drawing named (2d, full, webgl), the 2D canvas where WebGL
  // cannot be had.
  function make(canvas, name) {
    if (name === 'webgl') {
      const way = makeWebgl(canvas);
      if (way) return way;
    }
    return makeCanvas2d(canvas, name === 'full');
  }

  return { make, layOut };
})();
