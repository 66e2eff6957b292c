# Copies the contents of SOURCE into DESTINATION when SOURCE exists; files that left SOURCE are removed from
# DESTINATION, so the bundle always mirrors the checked-in folder.
if(NOT EXISTS "${SOURCE}")
    return()
endif()
file(GLOB_RECURSE stale RELATIVE "${DESTINATION}" "${DESTINATION}/*")
foreach(item IN LISTS stale)
    if(NOT EXISTS "${SOURCE}/${item}")
        file(REMOVE "${DESTINATION}/${item}")
    endif()
endforeach()
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
