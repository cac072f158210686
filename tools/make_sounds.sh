#!/usr/bin/env bash
# Writes the short sound cues of src/capture/sounds with sox: start.wav and stop.wav (the
# dictation's start and stop sounds) and the named cues the sound settings may choose. Every cue
# ends in 200 ms of silence, because QSoundEffect cuts off about the last 110 ms of a sound.
set -euo pipefail
out=$(cd "$(dirname "${BASH_SOURCE[0]}")/../src/capture/sounds" && pwd)
cue() {  # cue NAME SOX-SYNTH-AND-EFFECTS...
  local name=$1
  shift
  sox -q -n -r 22050 -c 1 -b 16 "$out/$name.wav" "$@" pad 0 0.2
}
cue start synth 0.07 sine 660 synth 0.07 sine 880 : synth 0.09 sine 880 fade q 0.005 0.09 0.06 gain -6
cue stop synth 0.07 sine 880 : synth 0.09 sine 660 fade q 0.005 0.09 0.06 gain -6
cue Tink synth 0.05 sine 2000 fade q 0.002 0.05 0.045 gain -8
cue Pop synth 0.04 sine 420 fade q 0.002 0.04 0.035 gain -4
cue Glass synth 0.25 sine 1500 sine 2250 remix - fade q 0.003 0.25 0.24 gain -8
cue Morse synth 0.04 sine 800 pad 0 0.04 repeat 2 fade q 0.002 0 0.01 gain -8
cue Blow synth 0.18 pinknoise fade q 0.04 0.18 0.12 gain -14
cue Bottle synth 0.14 sine 300 fade q 0.01 0.14 0.1 gain -4
cue Funk synth 0.16 square 180 fade q 0.005 0.16 0.1 gain -16
