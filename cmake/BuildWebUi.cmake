# Builds the web interface into UI_DIR/dist: installs its packages with `npm ci` when they are
# missing or older than the lock file, then runs `npm run build`. Run with
# `cmake -DUI_DIR=... -DNPM=... -DSTAMP=... -P`.
cmake_minimum_required(VERSION 3.25)

set(installed "${UI_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${installed}")
    message(STATUS "Installing the web interface's packages (npm ci)")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
        WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
    endif()
endif()

execute_process(COMMAND "${NPM}" run build --silent
    WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The web interface did not build (npm run build in ${UI_DIR})")
endif()
file(TOUCH "${STAMP}")
