SECTIONS
{
  .text.spread : SUBALIGN(4096) { *(.text .text.*) }
}
INSERT BEFORE .text;
SECTIONS
{
  .rodata.spread : SUBALIGN(4096) { *(.rodata .rodata.*) }
}
INSERT AFTER .rodata;
