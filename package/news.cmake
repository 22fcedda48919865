# SPDX-License-Identifier: MIT
# NEWS is the one place where a release's changes are written; the package
# changelog and the AppStream release notes are made from it.
#
# tintwave_read_news(FILE) sets, for the sections of FILE, newest first:
#   TINTWAVE_NEWS_COUNT                 how many sections
#   TINTWAVE_NEWS_<i>_VERSION           "0.94alpha"
#   TINTWAVE_NEWS_<i>_DATE              "2026-12-24"
#   TINTWAVE_NEWS_<i>_YEAR/_MONTH/_DAY  its parts, as written
#   TINTWAVE_NEWS_<i>_LINES             the items' lines as NEWS wraps them
#   TINTWAVE_NEWS_<i>_ITEM_COUNT        how many items
#   TINTWAVE_NEWS_<i>_ITEM_<k>          one item on one line
# Each text is a plain string (";" and brackets kept), never a list. A line
# that is none of heading, underline, item or continuation stops the
# configuration with its line number.

function(tintwave_read_news news_file)
  file(READ ${news_file} text)
  # Stand-ins for the characters CMake's lists treat specially, put back in
  # each text once it is out of the list.
  string(ASCII 1 semicolon)
  string(ASCII 2 open_bracket)
  string(ASCII 3 close_bracket)
  string(ASCII 4 backslash)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(count 0)
  set(item_open FALSE)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REPLACE "${semicolon}" ";" line "${line}")
    string(REPLACE "${open_bracket}" "[" line "${line}")
    string(REPLACE "${close_bracket}" "]" line "${line}")
    string(REPLACE "${backslash}" "\\" line "${line}")
    if(line MATCHES "^Tintwave ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      math(EXPR count "${count} + 1")
      set(prefix TINTWAVE_NEWS_${count})
      set(${prefix}_VERSION ${CMAKE_MATCH_1} PARENT_SCOPE)
      set(${prefix}_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}" PARENT_SCOPE)
      set(${prefix}_YEAR ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(${prefix}_MONTH ${CMAKE_MATCH_3} PARENT_SCOPE)
      set(${prefix}_DAY ${CMAKE_MATCH_4} PARENT_SCOPE)
      set(section_lines "")
      set(items 0)
      set(item_open FALSE)
    elseif(count EQUAL 0 OR line MATCHES "^-+$")
      # The file's title and introduction, and the headings' underlines.
    elseif(line MATCHES "^\\* (.+)$")
      math(EXPR items "${items} + 1")
      set(item_${items} "${CMAKE_MATCH_1}")
      string(APPEND section_lines "${line}\n")
      set(item_open TRUE)
    elseif(item_open AND line MATCHES "^  ([^ ].*)$")
      string(APPEND item_${items} " ${CMAKE_MATCH_1}")
      string(APPEND section_lines "${line}\n")
    elseif(line STREQUAL "")
      set(item_open FALSE)
    else()
      message(FATAL_ERROR "${news_file}:${number}: neither a heading nor a \"* \" item nor its continuation: ${line}")
    endif()
    if(count GREATER 0)
      set(TINTWAVE_NEWS_${count}_LINES "${section_lines}" PARENT_SCOPE)
      set(TINTWAVE_NEWS_${count}_ITEM_COUNT ${items} PARENT_SCOPE)
      if(items GREATER 0)
        set(TINTWAVE_NEWS_${count}_ITEM_${items} "${item_${items}}" PARENT_SCOPE)
      endif()
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${news_file}: no section \"Tintwave VERSION (YYYY-MM-DD)\"")
  endif()
  set(TINTWAVE_NEWS_COUNT ${count} PARENT_SCOPE)
endfunction()

# RFC 2822 date of a NEWS date, noon UTC, as Debian's changelog writes it.
function(tintwave_changelog_date out year month day)
  # Day of the week by Sakamoto's method (0 is Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month}")  # "08" and "09" read as decimal
  math(EXPR d "${day}")
  math(EXPR m_index "${m} - 1")
  list(GET offsets ${m_index} offset)
  set(y ${year})
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET day_names ${weekday} day_name)
  list(GET month_names ${m_index} month_name)
  set(${out} "${day_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

# Debian's form of a version: "0.94alpha" sorts before 0.94 as 0.94~alpha.
function(tintwave_debian_version out version)
  if(version MATCHES "^([0-9.]+)([^0-9.].*)$")
    set(${out} "${CMAKE_MATCH_1}~${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${out} "${version}" PARENT_SCOPE)
  endif()
endfunction()
