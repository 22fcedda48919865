// SPDX-License-Identifier: MIT
LivingWorld({"format": {"version": 2, "type": "living-world"},
 "data": {"name": "tiny", "width": 6, "height": 3,
  "pixels": [0, 1, 1, 2, 2, 3, 0, 1, 2, 2, 3, 3, 1, 1, 2, 3, 3, 0],
  "paletteInfos": [
   {"id": 10, "name": "dawn", "colors": [[0,0,0],[80,40,40],[200,120,80],[255,200,150]], "cycles": [{"low": 1, "high": 3, "rate": 2048, "reverse": 0}]},
   {"id": 11, "name": "noon", "colors": [[0,0,0],[60,120,200],[120,180,255],[255,255,255]], "cycles": []},
   {"id": 12, "name": "storm", "colors": [[0,0,0],[30,30,40],[60,60,80],[150,150,170]], "cycles": [{"low": 2, "high": 3, "rate": 8192, "reverse": 0}]}],
  "overlays": [{"id": 1, "name": "bird", "width": 2, "height": 1, "pixels": [-1, 3]}],
  "events": [{"id": 5, "name": "flight", "durationSeconds": 600, "overlayId": 1,
              "startPosition": {"x": -2, "y": 1}, "endPosition": {"x": 6, "y": 0}}],
  "modes": [
   {"id": 1, "name": "clear", "modePaletteInfos": [
     {"id": 1, "paletteId": 11, "startSeconds": 43200, "endSeconds": 50400},
     {"id": 2, "paletteId": 10, "startSeconds": 21600, "endSeconds": 25200},
     {"id": 3, "paletteId": -1, "startSeconds": 0, "endSeconds": 0}]},
   {"id": 2, "name": "rain", "modePaletteInfos": [
     {"id": 4, "paletteId": 12, "startSeconds": 0, "endSeconds": 86400}]}]}});
