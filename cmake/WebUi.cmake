# The web interface and the icons, embedded into the desktop program.
#
# voxlet_embed_web_ui(<target>) builds ui/ with npm when its sources change and adds two generated
# sources to <target>: the front-end build and the application icons, each file Brotli-compressed.
find_program(VOXLET_NPM npm REQUIRED)
find_program(VOXLET_BROTLI brotli REQUIRED)

function(voxlet_embed_web_ui target)
    set(ui_dir "${PROJECT_SOURCE_DIR}/ui")
    file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS "${ui_dir}/src/*" "${ui_dir}/public/*")
    list(APPEND ui_sources "${ui_dir}/index.html" "${ui_dir}/package.json"
        "${ui_dir}/package-lock.json" "${ui_dir}/vite.config.ts" "${ui_dir}/tsconfig.json")

    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/web-ui.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" -DUI_DIR=${ui_dir} -DNPM=${VOXLET_NPM} -DSTAMP=${stamp}
                -P "${PROJECT_SOURCE_DIR}/cmake/BuildWebUi.cmake"
        DEPENDS ${ui_sources} "${PROJECT_SOURCE_DIR}/cmake/BuildWebUi.cmake"
        COMMENT "Building the web interface"
        USES_TERMINAL VERBATIM)

    set(web_source "${CMAKE_CURRENT_BINARY_DIR}/embedded_web_files.cpp")
    add_custom_command(OUTPUT "${web_source}"
        COMMAND "${CMAKE_COMMAND}" -DROOT=${ui_dir}/dist -DOUTPUT=${web_source}
                -DFUNCTION=embedded_web_files -DBROTLI=${VOXLET_BROTLI}
                -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
        DEPENDS "${stamp}" "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
        COMMENT "Embedding the web interface"
        VERBATIM)

    set(icon_files 32x32.png 128x128.png 128x128@2x.png)
    list(TRANSFORM icon_files PREPEND "${PROJECT_SOURCE_DIR}/icons/" OUTPUT_VARIABLE icon_paths)
    string(REPLACE ";" "," icon_list "${icon_files}")
    set(icon_source "${CMAKE_CURRENT_BINARY_DIR}/embedded_icons.cpp")
    add_custom_command(OUTPUT "${icon_source}"
        COMMAND "${CMAKE_COMMAND}" -DROOT=${PROJECT_SOURCE_DIR}/icons -DFILES=${icon_list}
                -DOUTPUT=${icon_source} -DFUNCTION=embedded_icons -DBROTLI=${VOXLET_BROTLI}
                -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
        DEPENDS ${icon_paths} "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
        COMMENT "Embedding the icons"
        VERBATIM)

    target_sources(${target} PRIVATE "${web_source}" "${icon_source}")
endfunction()
