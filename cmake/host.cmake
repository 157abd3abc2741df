# The window layer's executables: the embedded page packed from ui/dist, the product
# `vardik` and the test build `vardik-automation`.

add_executable(vardik-asset-packer tools/asset_packer/main.cpp)
target_link_libraries(vardik-asset-packer PRIVATE vardik_core)

# Re-pack when a file of the page's output changes, appears or disappears. A removed file
# leaves no newer dependency behind, so the file list itself is a dependency: the glob is
# re-checked on every build and the list file rewritten only when the set of files differs.
set(VARDIK_PAGE_DIST ${CMAKE_SOURCE_DIR}/ui/dist)
file(GLOB_RECURSE VARDIK_PAGE_FILES CONFIGURE_DEPENDS ${VARDIK_PAGE_DIST}/*)
list(SORT VARDIK_PAGE_FILES)
string(REPLACE ";" "\n" VARDIK_PAGE_FILE_LIST "${VARDIK_PAGE_FILES}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/page_files.txt CONTENT "${VARDIK_PAGE_FILE_LIST}\n")

set(VARDIK_PAGE_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_page.cpp)
add_custom_command(
  OUTPUT ${VARDIK_PAGE_SOURCE}
  COMMAND vardik-asset-packer ${VARDIK_PAGE_DIST} ${VARDIK_PAGE_SOURCE}
  DEPENDS vardik-asset-packer ${VARDIK_PAGE_FILES} ${CMAKE_BINARY_DIR}/generated/page_files.txt
  COMMENT "Packing the page from ui/dist"
  VERBATIM)

add_library(vardik_page STATIC ${VARDIK_PAGE_SOURCE} src/main/app_context.cpp)
target_link_libraries(vardik_page PUBLIC vardik_core)

add_executable(vardik src/main/main.cpp)
target_link_libraries(vardik PRIVATE vardik_page vardik_platform)

# The same host with WebKit automation allowed and the dialogs answering from a queue;
# for the end-to-end tests only, never installed.
add_executable(vardik-automation src/main/vardik_automation.cpp)
target_link_libraries(vardik-automation PRIVATE vardik_page vardik_platform)
