# The two header-only libraries of the console tools, from the distribution's
# packages (libcli11-dev, nlohmann-json3-dev). They live in /usr/include, which
# the MinGW-w64 compilers do not search and must not: a build-tree folder holds
# links to the two library folders alone, and the targets below put it on the
# include path.

set(veltor_third_party_dir ${CMAKE_BINARY_DIR}/third-party-include)
file(MAKE_DIRECTORY ${veltor_third_party_dir})
foreach(lib CLI nlohmann)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing: install libcli11-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${veltor_third_party_dir}/${lib} SYMBOLIC)
endforeach()

# Command-line parsing with generated help.
add_library(veltor_cli11 INTERFACE)
target_include_directories(veltor_cli11 SYSTEM INTERFACE ${veltor_third_party_dir})

# JSON for what the tools write and read.
add_library(veltor_json INTERFACE)
target_include_directories(veltor_json SYSTEM INTERFACE ${veltor_third_party_dir})
