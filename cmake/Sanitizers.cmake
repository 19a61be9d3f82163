# -DVARDLE_SANITIZE=address,undefined (or thread) instruments everything built in this tree.
if(VARDLE_SANITIZE)
    add_compile_options(-fsanitize=${VARDLE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VARDLE_SANITIZE})
endif()
