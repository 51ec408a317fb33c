# The application bundle folder (share/tamlo): Info.json with the configuration the
# program reads at run time, and the desktop entry that declares the sign-in scheme.
#
# Values that hold keys come from cache variables so they never live in the source
# tree: cmake --preset default -DTAMLO_SUPABASE_URL=... -DTAMLO_SUPABASE_ANON_KEY=...
set(TAMLO_BUNDLE_IDENTIFIER "com.quellhaven.tamlo" CACHE STRING "Application identifier")
set(TAMLO_URL_SCHEME "tamlo" CACHE STRING "URL scheme of the sign-in callback")
set(TAMLO_SUPABASE_URL "" CACHE STRING "Address of the hosted backend")
set(TAMLO_SUPABASE_ANON_KEY "" CACHE STRING "Public (anon) key of the hosted backend")
set(TAMLO_GOOGLE_PLACES_API_KEY "" CACHE STRING "Key of the nearby-place search service")
set(TAMLO_POSTHOG_API_KEY "" CACHE STRING "Key of the product-analytics service")
set(TAMLO_POSTHOG_HOST "https://us.i.posthog.com" CACHE STRING
    "Address (https) of the product-analytics service's ingestion endpoint")
set(TAMLO_BUILD_NUMBER "1" CACHE STRING "Build number (CFBundleVersion)")
set(TAMLO_UPDATE_HOST "" CACHE STRING "Host of the product web site that serves the update feed /appcast.xml")
set(TAMLO_EXTENSION_STORE_URL "https://tamlo.app/extension" CACHE STRING
    "Address of the browser extension's store page, opened by the first-run flow")

function(tamlo_write_bundle_info)
    set(json "{}")
    string(JSON json SET "${json}" "CFBundleIdentifier" "\"${TAMLO_BUNDLE_IDENTIFIER}\"")
    string(JSON json SET "${json}" "CFBundleName" "\"Tamlo\"")
    string(JSON json SET "${json}" "CFBundleShortVersionString" "\"${PROJECT_VERSION}\"")
    string(JSON json SET "${json}" "CFBundleVersion" "\"${TAMLO_BUILD_NUMBER}\"")
    string(JSON json SET "${json}" "CFBundleURLTypes"
        "[{\"CFBundleURLName\": \"${TAMLO_BUNDLE_IDENTIFIER}\", \"CFBundleURLSchemes\": [\"${TAMLO_URL_SCHEME}\"]}]")
    foreach(pair
            "SUPABASE_URL=TAMLO_SUPABASE_URL"
            "SUPABASE_ANON_KEY=TAMLO_SUPABASE_ANON_KEY"
            "GOOGLE_PLACES_API_KEY=TAMLO_GOOGLE_PLACES_API_KEY"
            "POSTHOG_API_KEY=TAMLO_POSTHOG_API_KEY"
            "POSTHOG_HOST=TAMLO_POSTHOG_HOST"
            "UPDATE_HOST=TAMLO_UPDATE_HOST"
            "EXTENSION_STORE_URL=TAMLO_EXTENSION_STORE_URL")
        string(REPLACE "=" ";" kv "${pair}")
        list(GET kv 0 key)
        list(GET kv 1 var)
        if(NOT "${${var}}" STREQUAL "")
            string(JSON json SET "${json}" "${key}" "\"${${var}}\"")
        endif()
    endforeach()
    file(MAKE_DIRECTORY ${TAMLO_BUNDLE_DIR})
    # Written only when it changes, so a reconfigure does not rebuild anything.
    file(CONFIGURE OUTPUT ${TAMLO_BUNDLE_DIR}/Info.json CONTENT "${json}\n" @ONLY)
endfunction()

tamlo_write_bundle_info()
