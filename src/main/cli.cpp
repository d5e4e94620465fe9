/*
 * Builds the command-line parser with CLI11 and turns one parsed subcommand into the Cli variant,
 * or into an exit status when nothing is left to run. Each subcommand binds its options straight
 * into a local struct. After parsing, the struct of the subcommand that was used is moved into the
 * variant. The help subcommand is answered here by printing text.
 */
#include "main/cli.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace velk {
namespace {

constexpr const char* kDescription =
    "Interactive PCB layout viewer (.kicad_pcb): net/trace highlighting, "
    "component outlines + hover, per-side layers";

// The --port option shared by serve, ui and health, defaulting to kDefaultPort.
CLI::Option* add_port(CLI::App* app, uint16_t& port) {
  return app->add_option("--port", port)
      ->type_name("PORT")
      ->default_val(kDefaultPort);
}

}  // namespace

std::variant<Cli, int> parse_command_line(int argc, char** argv) {
  CLI::App app(kDescription, kProgramName);
  app.set_version_flag("--version,-V",
                       std::string(kProgramName) + " " + kVersion);
  // Exactly one subcommand is required; none or two cause a ParseError and status 2.
  app.require_subcommand(1);
  app.fallthrough(false);

  Render render;
  CLI::App* render_cmd = app.add_subcommand(
      "render",
      "Render a `.kicad_pcb` to a themed, identity-tagged SVG (+ optional "
      "-meta.json)");
  // A missing required option is a ParseError, giving status 2.
  render_cmd->add_option("--file", render.file)->type_name("FILE")->required();
  render_cmd->add_option("--out", render.out)->type_name("OUT")->required();
  render_cmd->add_flag("--meta", render.meta,
                       "Also write <out>.meta.json (nets, components, counts)");
  constexpr const char* kBaseHelp =
      "EDA-exported SVG to use as the visual base (e.g. Altium's "
      "render/pcb.svg)";
  render_cmd->add_option("--base", render.base, kBaseHelp)->type_name("BASE");

  Embed embed;
  CLI::App* embed_cmd = app.add_subcommand(
      "embed",
      "Export a self-contained INTERACTIVE HTML (pan/zoom + net/trace "
      "highlight + component hover) for embedding as a PCB \"view\" in any "
      "app via <iframe>");
  embed_cmd->add_option("--file", embed.file)->type_name("FILE")->required();
  embed_cmd->add_option("--out", embed.out)->type_name("OUT");
  embed_cmd->add_option("--base", embed.base, kBaseHelp)->type_name("BASE");

  RenderSch sch;
  CLI::App* sch_cmd = app.add_subcommand(
      "render-sch",
      "[dev] Render a `.kicad_sch` to a themed identity-tagged SVG "
      "(velk-schematic engine)");
  sch_cmd->add_option("--file", sch.file)->type_name("FILE")->required();
  sch_cmd->add_option("--out", sch.out)->type_name("OUT")->required();
  sch_cmd->add_flag("--meta", sch.meta);

  Serve serve;
  CLI::App* serve_cmd = app.add_subcommand(
      "serve",
      "Run the live app server (AI-drivable; the embeddable live PCB "
      "view)");
  serve_cmd
      ->add_option("--file", serve.file,
                   "Optionally load a `.kicad_pcb` at startup")
      ->type_name("FILE");
  add_port(serve_cmd, serve.port);

  Ui ui;
  CLI::App* ui_cmd = app.add_subcommand(
      "ui",
      "Drive the running server's front-end (the AI's live UI channel) as a "
      "user's click would: `ui toast \"done\"` · `ui fit` · `ui net GND` · "
      "`ui clear`");
  ui_cmd->add_option("action", ui.action, "toast | fit | net | clear")
      ->type_name("ACTION")
      ->required();
  ui_cmd->add_option("arg", ui.arg, "message (toast) or argument (net name)")
      ->type_name("ARG");
  ui_cmd->add_option("--type", ui.ty)->type_name("TY")->default_val("info");
  add_port(ui_cmd, ui.port);

  Health health;
  CLI::App* health_cmd = app.add_subcommand(
      "health",
      "Check the live server is up on --port (prints OK:/ERROR: + a Hint:)");
  add_port(health_cmd, health.port);

  CLI::App* install_cmd = app.add_subcommand(
      "install",
      "Install this binary to ~/.local/bin so host apps can shell it by name");

  // Stays empty when `help` is given without a topic, which prints the full help.
  std::string help_topic;
  CLI::App* help_cmd =
      app.add_subcommand("help",
                         "Print this message or the help of the given "
                         "subcommand(s)");
  help_cmd->add_option("subcommand", help_topic)->type_name("SUBCOMMAND");

  // A bare program name prints the full help to standard error before parsing, rather than a
  // missing-subcommand error.
  if (argc <= 1) {
    std::cerr << app.help();
    return 2;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Prints the parser's message to standard error and exits with 2, whatever code CLI11 would
    // use.
    app.exit(e, std::cerr, std::cerr);
    return 2;
  }

  Cli cli;
  // A subcommand tests true when it appeared on the command line; with exactly one required, only
  // one branch applies.
  if (*render_cmd) {
    cli.command = std::move(render);
  } else if (*embed_cmd) {
    cli.command = std::move(embed);
  } else if (*sch_cmd) {
    cli.command = std::move(sch);
  } else if (*serve_cmd) {
    cli.command = std::move(serve);
  } else if (*ui_cmd) {
    cli.command = std::move(ui);
  } else if (*health_cmd) {
    cli.command = std::move(health);
  } else if (*install_cmd) {
    cli.command = Install{};
  } else {
    if (help_topic.empty()) {
      std::cout << app.help();
      return 0;
    }
    try {
      // get_subcommand throws OptionNotFound for an unknown name, reported below with status 2.
      std::cout << app.get_subcommand(help_topic)->help();
      return 0;
    } catch (const CLI::OptionNotFound&) {
      std::cerr << "error: unrecognized subcommand '" << help_topic << "'\n";
      return 2;
    }
  }
  return cli;
}

}  // namespace velk
