# Copies the Liberation Sans fonts the kit draws with from SOURCE into DESTINATION (a bundle's
# Resources/fonts/). A missing font fails the build: text would otherwise fall back to whatever the
# machine has.
set(fonts
    LiberationSans-Regular.ttf LiberationSans-Bold.ttf LiberationSans-Italic.ttf LiberationSans-BoldItalic.ttf
    LiberationSansNarrow-Regular.ttf LiberationSansNarrow-Bold.ttf LiberationSansNarrow-Italic.ttf
    LiberationSansNarrow-BoldItalic.ttf)
file(MAKE_DIRECTORY "${DESTINATION}")
foreach(font IN LISTS fonts)
    if(NOT EXISTS "${SOURCE}/${font}")
        message(FATAL_ERROR "font ${SOURCE}/${font} is missing (Debian package fonts-liberation)")
    endif()
    file(COPY "${SOURCE}/${font}" DESTINATION "${DESTINATION}")
endforeach()
