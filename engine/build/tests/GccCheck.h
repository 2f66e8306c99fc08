#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The compiler's words on every C file in the folder, compiled as the target's
// compiler would see them; "ok" when it had none.
inline std::string CompileAllC(const std::string& folder, const std::vector<std::string>& includes,
                               const std::string& compiler = "gcc -std=gnu11 -fms-extensions -Wall") {
  std::string command = "cd '" + folder + "' && for f in *.c; do " + compiler + " -x c -c -o /dev/null";
  for (const std::string& include : includes) command += " -I'" + include + "'";
  command += " \"$f\" 2>&1 || echo \"($f failed)\"; done";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output.empty() ? "ok" : output;
}
