# Copies the first existing file of CANDIDATES into DEST; nothing when none exists.
foreach(f IN LISTS CANDIDATES)
  if(EXISTS "${f}")
    file(COPY "${f}" DESTINATION "${DEST}")
    return()
  endif()
endforeach()
message(STATUS "quarn32.def not found; the program reads it from its working directory")
