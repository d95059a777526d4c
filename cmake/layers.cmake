# The layers of zorvan, lowest first, in one table: each layer's folders and the layers its code
# may include. The build makes a library of each layer under src/ and links it to the layers it
# uses; the layer check (tools/check_layers.cmake, run as a test) fails on any include that
# reaches a layer not listed. Includes inside a layer, and of outside libraries, are free.
# ZORVAN_LAYER_x: the folders of layer x; ZORVAN_USES_x: the layers x may include.
set(ZORVAN_LAYERS machine platform player intro media sound play hosts web apps)
# The emulated PC: processor state, memory, ports, timers, interrupt controllers, VGA, the card.
set(ZORVAN_LAYER_machine  src/machine)
set(ZORVAN_USES_machine)
# What a DOS program calls: BIOS, DOS, the run-time library, over one machine.
set(ZORVAN_LAYER_platform src/platform)
set(ZORVAN_USES_platform  machine)
# The module player, a DOS program of its own: loaders, engine, the card's driver.
set(ZORVAN_LAYER_player   src/player)
set(ZORVAN_USES_player    platform machine)
# The intro and the programs it carries (the sound console, the XMS client).
set(ZORVAN_LAYER_intro    src/intro src/console src/xms)
set(ZORVAN_USES_intro     player platform machine)
# Host-free pictures: the display and graphics renderers, the console font, the code page.
set(ZORVAN_LAYER_media    src/media)
set(ZORVAN_USES_media     machine)
# Host-free sound: the card's frames to sinks, resamplers, the gain stage.
set(ZORVAN_LAYER_sound    src/sound)
set(ZORVAN_USES_sound     machine)
# zorvan-play's parts that need no host, which the web page's player builds too: what plays and
# for how long, the song's clock, the end's fade, a render's pass, the load's report, the
# pattern view's cells and the names as shown. No library of their own: each program compiles them.
set(ZORVAN_LAYER_play     apps/zorvan-play/source.h apps/zorvan-play/source.cpp apps/zorvan-play/options.h
                          apps/zorvan-play/ending.h apps/zorvan-play/ending.cpp apps/zorvan-play/song_clock.h
                          apps/zorvan-play/song_clock.cpp apps/zorvan-play/render_pass.h
                          apps/zorvan-play/render_pass.cpp apps/zorvan-play/load_report.h
                          apps/zorvan-play/load_report.cpp apps/zorvan-play/card_tone.h
                          apps/zorvan-play/card_tone.cpp apps/zorvan-play/pattern_view.h
                          apps/zorvan-play/pattern_view.cpp apps/zorvan-play/info.h)
set(ZORVAN_USES_play      sound media player platform machine)
# What runs a machine on this computer: window, sound device, terminal, encoder, files, pacing,
# key scripts and the command line's helpers.
set(ZORVAN_LAYER_hosts    src/hosts)
set(ZORVAN_USES_hosts     media sound machine)
# The web page's own host: the show, and zorvan-play's player, without the hosts layer.
set(ZORVAN_LAYER_web      web)
set(ZORVAN_USES_web       play sound intro player platform media machine)
# The programs.
set(ZORVAN_LAYER_apps     apps/zorvan apps/zorvan-play)
set(ZORVAN_USES_apps      hosts play sound media intro player platform machine)

# Parts of a layer that the check keeps apart inside its one library; a part's folders (or files)
# lie inside its layer's, and what lies outside the layer sees them as the layer. The layer's
# other files may include every part. Inside the player: the context every routine takes, the
# loaders, the card's driver and the engine; the playback interrupt, above the engine and the
# driver, is the player's own.
set(ZORVAN_PARTS player_context player_loader player_gus player_engine)
set(ZORVAN_LAYER_player_context src/player/player.h)
set(ZORVAN_USES_player_context  player_loader player_gus player_engine platform machine)
set(ZORVAN_LAYER_player_loader  src/player/loader)
set(ZORVAN_USES_player_loader   player_context player_gus platform machine)
set(ZORVAN_LAYER_player_gus     src/player/gus)
set(ZORVAN_USES_player_gus      player_context player_loader platform machine)
set(ZORVAN_LAYER_player_engine  src/player/engine)
set(ZORVAN_USES_player_engine   player_context player_loader player_gus platform machine)
foreach(part IN LISTS ZORVAN_PARTS)
  set(ZORVAN_PART_OF_${part} player)
endforeach()
