# Warning flags for the project's own targets: msgfilter_warnings(target).
function(msgfilter_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor>)
  if(MSGFILTER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
