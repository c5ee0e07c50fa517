#!/usr/bin/env bash
# Checks the include layering from #include lines alone: a module includes only itself and the modules
# below it, and inside a module with folders a folder includes only itself and the folders listed before
# it. Prints file:line and the include for each offence and exits 1 when there is one.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

# Modules, lowest first.
modules="identity core sidecar index app"
# Folders of a module, lowest first. A module missing here has no folders yet and is checked as a whole.
# Folders joined by "=" share a layer and never include one another.
folders="
core: common time concurrency platform diagnostics jobs media models scan palette subjects recyclebin timeline multicam reels rename offload transcription library projects suggestions precache
sidecar: format merge xmp files interchange
index: lease db tables sync=logging=suggest=routing=offload
app: shell library views scenes
"

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src tests |
    awk -v modules="$modules" -v folders="$folders" '
    BEGIN {
        n = split(modules, m, " ")
        for (i = 1; i <= n; i++) modRank[m[i]] = i
        lines = split(folders, fl, "\n")
        for (i = 1; i <= lines; i++) {
            if (fl[i] !~ /:/) continue
            mod = fl[i]; sub(/:.*/, "", mod)
            list = fl[i]; sub(/^[^:]*:/, "", list)
            k = split(list, f, " ")
            hasFolders[mod] = 1
            for (j = 1; j <= k; j++) {
                np2 = split(f[j], peers, "=")
                for (q = 1; q <= np2; q++) {
                    folderRank[mod "/" peers[q]] = j
                    if (np2 > 1) isPeer[mod "/" peers[q]] = 1
                }
            }
        }
        bad = 0
    }
    function offend(where, inc, why) {
        printf "%s: %s: %s\n", where, why, inc
        bad = 1
    }
    {
        # grep prints path:line:text; paths have no colon.
        path = $0; sub(/:.*/, "", path)
        rest = substr($0, length(path) + 2)
        lineNo = rest; sub(/:.*/, "", lineNo)
        text = substr(rest, length(lineNo) + 2)
        where = path ":" lineNo

        inc = text
        sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]/, "", inc)
        sub(/[">].*$/, "", inc)
        ni = split(inc, ip, "/")
        if (ni < 2 || !(ip[1] in modRank)) next   # not one of our modules

        np = split(path, pp, "/")
        if (!(pp[2] in modRank)) next             # tests/support and the like
        fileMod = pp[2]
        if (modRank[ip[1]] > modRank[fileMod]) {
            offend(where, inc, fileMod " includes the higher module " ip[1])
            next
        }
        # A detail/ folder is private to the folder that holds it.
        if (pp[1] == "src" && ni >= 4 && ip[3] == "detail" && index(path, "src/" ip[1] "/" ip[2] "/") != 1) {
            offend(where, inc, "detail header of another folder")
            next
        }
        if (pp[1] != "src" || !(fileMod in hasFolders)) next

        fileFolder = (np >= 4) ? pp[3] : ""
        if (!((fileMod "/" fileFolder) in folderRank)) {
            if (!(path in reported)) { printf "%s: not in a listed folder of %s\n", path, fileMod; bad = 1 }
            reported[path] = 1
            next
        }
        if (ip[1] != fileMod) next
        if (ni < 3 || !((fileMod "/" ip[2]) in folderRank)) {
            offend(where, inc, "include of no listed folder of " fileMod)
            next
        }
        if (folderRank[fileMod "/" ip[2]] > folderRank[fileMod "/" fileFolder])
            offend(where, inc, fileMod "/" fileFolder " includes the higher folder " fileMod "/" ip[2])
        else if (ip[2] != fileFolder && isPeer[fileMod "/" fileFolder] && isPeer[fileMod "/" ip[2]] &&
                 folderRank[fileMod "/" ip[2]] == folderRank[fileMod "/" fileFolder])
            offend(where, inc, fileMod "/" fileFolder " includes its peer folder " fileMod "/" ip[2])
    }
    END { exit bad }'
