# velk_embed_asset(<target-var> <symbol> <file>)
# Turns <file> into a generated .cpp defining
#   extern const unsigned char <symbol>[]; extern const size_t <symbol>_size;
# so page, script and icon stay ordinary files in the source tree.
function(velk_embed_asset out_var symbol file)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${generated}
            -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS "${file}" ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${file}")
  set(${out_var} "${generated}" PARENT_SCOPE)
endfunction()
