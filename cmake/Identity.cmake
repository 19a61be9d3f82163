# The product's identity: one place for the values that the plug-in clients, the version
# resource and the editor's About panel all show.
set(VARDLE_PRODUCT_NAME "Vardle")
set(VARDLE_MAKER_NAME "Quorrin")
set(VARDLE_VERSION_STRING "${PROJECT_VERSION}")
set(VARDLE_MAKER_URL "https://quorrin.example")
set(VARDLE_LV2_URI "${VARDLE_MAKER_URL}/lv2/vardle")
set(VARDLE_MAKER_CODE "Qurn")
set(VARDLE_PLUGIN_CODE "Vrdl")

# Code that shows the identity (the editor) reads it from these defines, never from literals.
add_library(vardle_identity INTERFACE)
target_compile_definitions(vardle_identity INTERFACE
    VARDLE_PRODUCT_NAME="${VARDLE_PRODUCT_NAME}"
    VARDLE_MAKER_NAME="${VARDLE_MAKER_NAME}"
    VARDLE_VERSION_STRING="${VARDLE_VERSION_STRING}"
    VARDLE_MAKER_URL="${VARDLE_MAKER_URL}"
    VARDLE_LV2_URI="${VARDLE_LV2_URI}")
