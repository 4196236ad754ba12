# Proof that the layers hold: each check is a source compiled with one layer's view of the headers
# that includes a header that layer must not see, and passes when the compiler cannot find it.
# The checks are built by their tests only, never by the normal build.

set(TESSEL_LAYER_CHECKS
    # name                      layer     forbidden header
    "runtime_sees_no_platform   runtime   tessel/platform/LastError.h"
    "platform_sees_no_graphics  platform  tessel/graphics/Bitmap.h"
    "platform_sees_no_graphics_internals platform graphics/PixelFormats.h"
    "graphics_sees_no_png       graphics  tessel/png/KAUPNG.h"
    "png_sees_no_gif            png       gif/GIFPicture.h"
    "gif_sees_no_png            gif       png/KAUStream.h"
    "ui_sees_no_library         ui        tessel/Tessel.h")

foreach(check ${TESSEL_LAYER_CHECKS})
  string(REGEX REPLACE " +" ";" check "${check}")
  list(GET check 0 name)
  list(GET check 1 layer)
  list(GET check 2 header)
  set(target layer_check_${name})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layer-checks/${name}.cpp
       CONTENT "#include \"${header}\"\n")
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/layer-checks/${name}.cpp)
  target_link_libraries(${target} PRIVATE tessel_${layer})
  add_test(NAME LayerChecks.${name}
           COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target ${target})
  # GCC says "HEADER: No such file or directory", clang "'HEADER' file not found".
  string(REPLACE "." "\\." pattern "${header}")
  set_tests_properties(LayerChecks.${name} PROPERTIES
                       PASS_REGULAR_EXPRESSION "${pattern}'?:? (No such file|file not found)"
                       RESOURCE_LOCK build_tree)
endforeach()
