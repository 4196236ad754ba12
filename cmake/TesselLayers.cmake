# The library's layers, bottom to top: runtime, platform, graphics, png and gif, ui, library. Each
# is a static archive of position-independent code that sees its own headers and those of the
# layers below it, public and private alike, and nothing else: including a header of a higher
# layer, or of a neighbour such as gif from png, does not compile.
#
# The headers stay where they are (include/tessel/<layer>, src/<layer>). Each layer gets two
# include roots of symbolic links in the build tree, made at configure time:
#   layers/public/<layer>/tessel/<layer> -> include/tessel/<layer>
#   layers/private/<layer>/<layer>       -> src/<layer>
# and a layer target carries only its own roots, handing them on to the layers above it.

set(TESSEL_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)
set(TESSEL_LAYERS)

# tessel_layer(NAME [BELOW layer...] [HEADERS file...]): BELOW names the layers directly under
# this one; HEADERS are the files directly in include/tessel that belong to it.
function(tessel_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BELOW;HEADERS")
  set(public ${TESSEL_LAYER_ROOTS}/public/${name})
  set(private ${TESSEL_LAYER_ROOTS}/private/${name})
  file(MAKE_DIRECTORY ${public}/tessel ${private})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/include/tessel/${name} ${public}/tessel/${name} SYMBOLIC)
  foreach(header ${arg_HEADERS})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/include/tessel/${header} ${public}/tessel/${header}
         SYMBOLIC)
  endforeach()
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${private}/${name} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(target tessel_${name})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${public} ${private})
  list(TRANSFORM arg_BELOW PREPEND tessel_)
  target_link_libraries(${target} PUBLIC ${arg_BELOW})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                             CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -O2 ${TESSEL_LAYER_OPTIONS})
  set(TESSEL_LAYERS ${TESSEL_LAYERS} ${target} PARENT_SCOPE)
endfunction()

tessel_layer(runtime HEADERS Export.h)
tessel_layer(platform BELOW runtime)
tessel_layer(graphics BELOW platform)
tessel_layer(png BELOW graphics)
tessel_layer(gif BELOW graphics)
tessel_layer(ui BELOW png gif)
tessel_layer(library BELOW ui HEADERS Tessel.h)

target_link_libraries(tessel_runtime PUBLIC Threads::Threads)
# Text is drawn with FreeType glyphs; libTessel.so carries it privately.
find_package(Freetype REQUIRED)
target_link_libraries(tessel_platform PRIVATE Freetype::Freetype)
target_link_libraries(tessel_png PRIVATE ZLIB::ZLIB)
