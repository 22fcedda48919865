# SPDX-License-Identifier: MIT
# Writes the page's gallery.json at build time: samples/manifest.json (each
# piece's title, artist, licence, source and moment) with, for each piece,
# what the readers say of it (gallery_facts: its size, ranges and day), its
# path in the page and its still picture with that picture's size.
#   cmake -DMANIFEST=... -DSAMPLES=DIR -DTHUMBS=DIR -DFACTS=PROGRAM -DOUTPUT=FILE -P make_gallery.cmake
# SAMPLES and THUMBS are the page's folders; the paths written are relative
# to the page. The file is written beside OUTPUT and renamed, so a failed
# run leaves nothing half written.
cmake_minimum_required(VERSION 3.25)
file(READ ${MANIFEST} gallery)
string(JSON count LENGTH "${gallery}" pieces)
math(EXPR last "${count} - 1")
get_filename_component(samples_name ${SAMPLES} NAME)
get_filename_component(thumbs_name ${THUMBS} NAME)
foreach(i RANGE ${last})
  string(JSON file GET "${gallery}" pieces ${i} file)
  execute_process(COMMAND ${FACTS} ${SAMPLES}/${file} OUTPUT_VARIABLE facts RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_gallery: gallery_facts cannot read ${file}")
  endif()
  foreach(key width height ranges day)
    string(JSON value GET "${facts}" ${key})
    if(key STREQUAL "day")
      # GET gives JSON's true and false as CMake's ON and OFF.
      if(value)
        set(value true)
      else()
        set(value false)
      endif()
    endif()
    string(JSON gallery SET "${gallery}" pieces ${i} ${key} "${value}")
  endforeach()
  string(JSON gallery SET "${gallery}" pieces ${i} path "\"${samples_name}/${file}\"")
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  set(thumb ${THUMBS}/${file}.png)
  file(READ ${thumb} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width_hex)
  string(SUBSTRING "${header}" 8 8 height_hex)
  math(EXPR thumb_width "0x${width_hex}")
  math(EXPR thumb_height "0x${height_hex}")
  string(JSON gallery SET "${gallery}" pieces ${i} still
         "{\"src\": \"${thumbs_name}/${file}.png\", \"width\": ${thumb_width}, \"height\": ${thumb_height}}")
endforeach()
file(WRITE ${OUTPUT}.part "${gallery}\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
