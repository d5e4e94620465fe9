# Third-party libraries as link targets: velk::re2, velk::pugixml, velk::gsf.
#
# With VELK_STATIC_DEPS (the default) they are linked from Debian's static
# archives. Every shared object the program loads costs time at each start,
# and `render` is run once per board by scripts and agents: with the compound
# file reader's GLib stack and RE2 linked in, the program maps a dozen fewer
# libraries. libxml2 (which libgsf's utilities reference) stays shared, as do
# cpp-httplib, which Debian ships only as a shared library, and the C++
# runtime that cpp-httplib shares with the program.

option(VELK_STATIC_DEPS "Link RE2, pugixml and libgsf (with GLib) statically" ON)

# Sets `out` to the path of the static archive lib<name>.a.
function(velk_static_archive out name)
  find_library(velk_archive_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
  set(${out} ${velk_archive_${name}} PARENT_SCOPE)
endfunction()

add_library(velk_dep_re2 INTERFACE)
add_library(velk_dep_pugixml INTERFACE)
add_library(velk_dep_gsf INTERFACE)
add_library(velk::re2 ALIAS velk_dep_re2)
add_library(velk::pugixml ALIAS velk_dep_pugixml)
add_library(velk::gsf ALIAS velk_dep_gsf)

if(VELK_STATIC_DEPS)
  velk_static_archive(re2_a re2)
  velk_static_archive(pugixml_a pugixml)
  target_include_directories(velk_dep_re2 SYSTEM INTERFACE ${RE2_INCLUDE_DIRS})
  target_link_libraries(velk_dep_re2 INTERFACE ${re2_a} Threads::Threads)
  target_include_directories(velk_dep_pugixml SYSTEM INTERFACE
    $<TARGET_PROPERTY:pugixml::pugixml,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(velk_dep_pugixml INTERFACE ${pugixml_a})
  # libgsf and what its archive needs, in link order.
  set(gsf_archives)
  foreach(name gsf-1 gobject-2.0 glib-2.0 pcre2-8 ffi z bz2)
    velk_static_archive(archive ${name})
    list(APPEND gsf_archives ${archive})
  endforeach()
  pkg_check_modules(XML2 REQUIRED IMPORTED_TARGET libxml-2.0)
  target_include_directories(velk_dep_gsf SYSTEM INTERFACE ${GSF_INCLUDE_DIRS})
  target_compile_options(velk_dep_gsf INTERFACE ${GSF_CFLAGS_OTHER})
  target_link_libraries(velk_dep_gsf INTERFACE ${gsf_archives}
    PkgConfig::XML2 Threads::Threads ${CMAKE_DL_LIBS} m)
else()
  target_link_libraries(velk_dep_re2 INTERFACE PkgConfig::RE2)
  target_link_libraries(velk_dep_pugixml INTERFACE pugixml::pugixml)
  target_link_libraries(velk_dep_gsf INTERFACE PkgConfig::GSF)
endif()
