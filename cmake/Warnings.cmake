# Project-wide compile options applied to our own targets through wendmoor_target_defaults().
function(wendmoor_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(WENDMOOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(WENDMOOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer (tools/tsan.sh): the loader threads against the painter. Not with the above.
if(WENDMOOR_TSAN)
  if(WENDMOOR_SANITIZE)
    message(FATAL_ERROR "WENDMOOR_TSAN and WENDMOOR_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
