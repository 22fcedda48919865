// SPDX-License-Identifier: MIT
// A worlds file as an object literal, its timeline as pairs.
{base:{width:4,height:2,colors:[[0,0,0],[10,20,30],[200,100,50],[255,255,255]],
       cycles:[{low:1,high:3,rate:2731,reverse:0}],pixels:[0,1,2,3,3,2,1,0]},
 palettes:{night:{colors:[[0,0,16],[0,0,64],[20,20,90],[40,40,120]],cycles:[{low:1,high:3,rate:1365,reverse:2}]},
           'day':{colors:[[90,160,255],[120,200,255],[250,240,180],[255,255,255]],cycles:[{low:1,high:2,rate:4096,reverse:3}],},},
 timeline:[[0,'night'],[21600,'day'],[64800,'night'],],
}
