# The demo's voices: every line of assets/strings.txt whose label begins
# "dlg_" is what a character says aloud, and flite speaks it at build time;
# tools/make-sound encodes the recording with the other sounds. One build
# step per line, so they are spoken in parallel and a changed line is spoken
# again alone.

find_program(NB_FLITE flite)
if(NOT NB_FLITE)
  message(FATAL_ERROR "flite was not found. The demo's voices are spoken from assets/strings.txt when the "
    "game is built; install flite (tools/setup-deps does).")
endif()

# The keeper's voice: a deep male one, a little slower than its own pace.
set(NB_VOICE_OPTIONS -voice rms --setf duration_stretch=1.1)

# nb_voice_lines(STRINGS OUT_LABELS): the labels of the spoken lines of
# STRINGS, in file order; each line's text is written to voices/LABEL.txt in
# the build folder (rewritten only when it changed). Read again whenever
# STRINGS changes.
function(nb_voice_lines strings out_labels)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${strings})
  file(STRINGS ${strings} lines REGEX "^dlg_[A-Za-z0-9_]*\t")
  set(labels)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "\t" tab)
    string(SUBSTRING "${line}" 0 ${tab} label)
    math(EXPR after "${tab} + 1")
    string(SUBSTRING "${line}" ${after} -1 text)
    set(file ${CMAKE_BINARY_DIR}/voices/${label}.txt)
    set(old)
    if(EXISTS ${file})
      file(READ ${file} old)
    endif()
    if(NOT old STREQUAL "${text}\n")
      file(WRITE ${file} "${text}\n")
    endif()
    list(APPEND labels ${label})
  endforeach()
  set(${out_labels} ${labels} PARENT_SCOPE)
endfunction()

# nb_voice(LABEL OUT_WAVE): speaks the line LABEL (from nb_voice_lines) into
# a recording in the build folder, whose path is set in OUT_WAVE; the
# sounds' step encodes it.
function(nb_voice label out_wave)
  set(text ${CMAKE_BINARY_DIR}/voices/${label}.txt)
  set(wave ${CMAKE_BINARY_DIR}/voices/${label}.wav)
  add_custom_command(OUTPUT ${wave}
    COMMAND ${NB_FLITE} ${NB_VOICE_OPTIONS} -f ${text} -o ${wave}
    DEPENDS ${text}
    VERBATIM)
  set(${out_wave} ${wave} PARENT_SCOPE)
endfunction()
