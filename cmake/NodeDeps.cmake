# The npm packages pinned by node/package-lock.json are installed into the build tree at configure time:
# the Firestore protos for the build, the local emulator and the official client for tests and benchmarks.
set(LAKVORA_NODE_DIR "${CMAKE_BINARY_DIR}/node")
set(_lock "${CMAKE_SOURCE_DIR}/node/package-lock.json")
file(SHA256 "${_lock}" _lock_hash)
set(_stamp "${LAKVORA_NODE_DIR}/.installed-${_lock_hash}")
if(NOT EXISTS "${_stamp}")
  message(STATUS "Installing pinned npm packages into ${LAKVORA_NODE_DIR}")
  file(REMOVE_RECURSE "${LAKVORA_NODE_DIR}")
  file(MAKE_DIRECTORY "${LAKVORA_NODE_DIR}")
  file(COPY "${CMAKE_SOURCE_DIR}/node/package.json" "${_lock}" DESTINATION "${LAKVORA_NODE_DIR}")
  execute_process(
    COMMAND "${NPM_EXECUTABLE}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY "${LAKVORA_NODE_DIR}"
    RESULT_VARIABLE _npm_result)
  if(NOT _npm_result EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${_npm_result}) in ${LAKVORA_NODE_DIR}")
  endif()
  file(TOUCH "${_stamp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lock}" "${CMAKE_SOURCE_DIR}/node/package.json")
set(LAKVORA_FIRESTORE_PROTOS "${LAKVORA_NODE_DIR}/node_modules/@google-cloud/firestore/build/protos")
