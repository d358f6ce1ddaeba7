# A whole game without a screen on the starter content (CHeadlessGame) and the
# loading of that content, for the tests and the benchmarks: tests/support and
# bench/ include this file, and the first one makes the library.
if(NOT TARGET quor_headless_game)
  add_library(quor_headless_game STATIC ${CMAKE_SOURCE_DIR}/tests/support/HeadlessGame.cpp
                                        ${CMAKE_SOURCE_DIR}/tests/support/StarterWorld.cpp)
  target_link_libraries(quor_headless_game PUBLIC quor_game quor_engine quor_compat ${QUOR_PLATFORM_LIBS})
  target_compile_definitions(quor_headless_game
                             PRIVATE QUOR_STARTER_CONTENT="$<TARGET_PROPERTY:content,QUOR_CONTENT_DIR>")
  add_dependencies(quor_headless_game content)
  # Whole games run in it: it keeps the optimisation of the code it drives
  # even where it is made among the test sources.
  if(CMAKE_BUILD_TYPE STREQUAL "Test")
    target_compile_options(quor_headless_game PRIVATE -O1)
  endif()
endif()
