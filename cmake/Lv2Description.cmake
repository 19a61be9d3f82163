# Mends the LV2 bundle's description after the framework's helper has written it, where the mend is
# safe for every host: run as a step of the build (cmake -P, so the Windows cross build runs the same
# step and both descriptions stay equal). Safe to run again on its own output.
#
#   cmake -DBUNDLE=<Vardle.lv2> -P cmake/Lv2Description.cmake
#
# - A parameter's range and default are written as integers ("lv2:default 16"), which LV2 checkers
#   reject for a float parameter: written as decimals.
# - The plug-in's class: a lv2:SimulatorPlugin (it places the sound in a street), which hosts show
#   as its category. Without one, hosts built on lilv show doap:Project below as the class once the
#   LV2 vocabularies are installed ("Project", or "Prijekt" from the German label); lilv prefers
#   the lv2: class over the doap: one.
# - The maker's details (doap:maintainer, doap:release) are only defined for a doap:Project: the
#   plug-in is declared one as well.
# - With no e-mail address the maker's mailbox is written as <>, which names the description file
#   itself: left out.
# - The framework's preset stores its program number under the plug-in's "Program" key, which no
#   vocabulary defines: it is defined here as a plain property.
# - The UI lists the options interface (extension data it provides) among the features it may use
#   from the host: removed from that list; it stays among the extension data.
# Left as the framework writes it: ui:noUserResize among the UI's extension data, because the
# framework's UI really answers that entry.
if(NOT BUNDLE OR NOT EXISTS "${BUNDLE}/dsp.ttl")
    message(FATAL_ERROR "Lv2Description.cmake: no dsp.ttl in BUNDLE='${BUNDLE}'")
endif()

file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX REPLACE "(lv2:(default|minimum|maximum) -?[0-9]+)( [;.]\n)" "\\1.0\\3" dsp "${dsp}")
string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:SimulatorPlugin , doap:Project ;\n" dsp "${dsp}")
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" dsp "${dsp}")
if(NOT dsp MATCHES "plug:Program\n")
    string(APPEND dsp "\nplug:Program\n\ta rdf:Property ;\n\trdfs:label \"Program\" .\n")
endif()
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

if(EXISTS "${BUNDLE}/ui.ttl")
    file(READ "${BUNDLE}/ui.ttl" ui)
    string(REGEX REPLACE "(\tlv2:optionalFeature\n([^;]*\n)?)\t\topts:interface ,\n" "\\1" ui "${ui}")
    file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
endif()
