# Our own code builds warning-free with -Wall -Wextra; the framework's sources are not ours to
# police, so the flags go on our targets only.
function(vardle_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
