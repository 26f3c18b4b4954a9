# The web build's package: the site as one ZIP, morvu-<version>-web.zip, whose
# folder of that name any static host serves as it is. Included by
# install.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/site_zip.cmake)
morvu_site_zip(morvu_web_zip morvu-${PROJECT_VERSION}-web ${MORVU_SITE_DIR}
               DEPENDS ${MORVU_SITE_FILES} DROP lab)
